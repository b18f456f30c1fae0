#include "native/App/pairing/AccountStore.h"

#include "native/App/pairing/KeychainRecord.h"

namespace vantoro::AccountStore {

std::optional<AccountBinding> load(bool allowAuthenticationUI) {
    return KeychainRecord::load<AccountBinding>(item, allowAuthenticationUI);
}

void save(const AccountBinding& binding) {
    KeychainRecord::save(item, binding, "Could not save the Google sign-in in Keychain.");
}

KeychainRemoval remove() { return KeychainRecord::remove(item); }

}  // namespace vantoro::AccountStore
