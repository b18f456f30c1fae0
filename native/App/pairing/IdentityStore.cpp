#include "native/App/pairing/IdentityStore.h"

#include "native/App/pairing/KeychainRecord.h"

namespace vantoro::IdentityStore {

std::optional<HostConfiguration> load(bool allowAuthenticationUI) {
    return KeychainRecord::load<HostConfiguration>(item, allowAuthenticationUI);
}

void save(const HostConfiguration& configuration) {
    KeychainRecord::save(item, configuration, "Could not save device identity in Keychain.");
}

KeychainRemoval remove() { return KeychainRecord::remove(item); }

bool savedButUnreadable() { return platform::Keychain::find(item) != platform::Keychain::Status::itemNotFound; }

}  // namespace vantoro::IdentityStore
