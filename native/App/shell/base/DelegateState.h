#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include "native/App/access/SetupAccessPolicy.h"
#include "native/App/canvas/PhysicalDisplayRecoveryPolicy.h"
#include "native/App/pairing/AccountBinding.h"
#include "native/App/pairing/HostConfiguration.h"
#include "native/App/pairing/IdentityStore.h"

namespace vantoro::shell {

// The state the delegate's concerns share (access and its phase, the saved
// pairing, setup, the display recovery and the window), with the values its
// construction stores. Main thread only.
struct DelegateState {
    // Remote access is on (the owner chose Start and the listener runs or is being restarted).
    bool enabled = false;
    // "off", "checking", "ready", "connecting", "connected" or "unavailable".
    std::string phase = "off";
    // Quitting has begun; blocks new pairing, access and self-repair.
    bool terminating = false;
    // The saved pairing and account binding, loaded at launch.
    std::optional<HostConfiguration> config;
    std::optional<AccountBinding> account;
    // After the saved pairing could not be loaded: one exists but cannot be read now (`present`),
    // or the keychain cannot be asked (`keychainUnreachable`); the Mac counts as unpaired until it
    // is read or known to be absent. `none` otherwise.
    IdentityStore::SavedPairing unreadIdentity = IdentityStore::SavedPairing::none;
    bool identityUnreadable() const { return unreadIdentity != IdentityStore::SavedPairing::none; }
    SetupAccessPolicy setupAccess;
    // Whether the coming unavailability counts as an outage (not after a browser's own stop).
    bool connectionPhaseOutageEligible = true;
    // Holds later display requests to the physical display after a failed session, across sessions.
    PhysicalDisplayRecoveryPolicy displayRecovery;
    // The Space current on the input display at the last capture start or session failure; 0 when
    // unknown. The cleanup after a session returns to it, so it outlives the session.
    uint64_t ownerSpace = 0;

    // The owner chose to pair a further device.
    bool pairNewMode = false;

    bool operator==(const DelegateState&) const = default;
};

}  // namespace vantoro::shell
