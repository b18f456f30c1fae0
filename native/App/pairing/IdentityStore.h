#pragma once

#include <optional>

#include "native/App/pairing/HostConfiguration.h"
#include "native/App/pairing/KeychainRemoval.h"
#include "platform/files/Keychain.h"

namespace vantoro::IdentityStore {

// The one keychain item of the saved pairing; only this code touches it.
inline const platform::Keychain::Item item{"com.vantoro.brasko.identity.v1", "device"};

// The saved pairing, or nothing when there is no item, it cannot be read now
// or its data is no pairing. Never throws. Without `allowAuthenticationUI`
// nothing is shown to unlock the keyring.
std::optional<HostConfiguration> load(bool allowAuthenticationUI);
// Replaces the saved pairing. Throws the JSON writer's error (nothing is
// written), MacError::message("Could not save device identity in Keychain.")
// when a new item cannot be added, or MacError::message("Keychain update
// failed.") when the existing one cannot be updated.
void save(const HostConfiguration& configuration);
// Deletes the saved pairing. A failure is reported, since the identity and
// its private key would otherwise come back at the next launch.
KeychainRemoval remove();
// What the keychain holds for the pairing, asked without reading it and
// without any prompt: no item, an item (after load() gave nothing: one that
// cannot be read now, locked, refused or no pairing), or no answer at all
// (no Secret Service to ask).
enum class SavedPairing { none, present, keychainUnreachable };
SavedPairing savedPairing();
// Whether a pairing may exist that load() could not read: an item, or a
// keychain that cannot be asked (nothing can be saved there either, and a
// keyring started later may hold one).
bool savedButUnreadable();

}  // namespace vantoro::IdentityStore
