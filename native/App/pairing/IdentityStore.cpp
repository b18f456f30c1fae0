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

SavedPairing savedPairing() {
    switch (platform::Keychain::find(item)) {
        case platform::Keychain::Status::itemNotFound: return SavedPairing::none;
        case platform::Keychain::Status::failed: return SavedPairing::keychainUnreachable;
        case platform::Keychain::Status::success:
        case platform::Keychain::Status::interactionNotAllowed: return SavedPairing::present;
    }
    return SavedPairing::present;
}

bool savedButUnreadable() { return savedPairing() != SavedPairing::none; }

}  // namespace vantoro::IdentityStore
