#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include "native/App/access/MacUpdatePolicy.h"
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
    // The last update policy the website gave; none until the first fetch.
    std::optional<MacUpdatePolicy> updatePolicy;
    bool installingUpdate = false;
    // An "Update now" runs, its alert and retry included: one at a time.
    bool updatingNow = false;
    // An update check runs, with any prompt and install it leads to.
    bool checkingUpdates = false;
    // Holds later display requests to the physical display after a failed session, across sessions.
    PhysicalDisplayRecoveryPolicy displayRecovery;
    // The Space current on the input display at the last capture start or session failure; 0 when
    // unknown. The cleanup after a session returns to it, so it outlives the session.
    uint64_t ownerSpace = 0;
    bool screenRequested = false;
    bool screenPermissionCached = false;
    bool controlPermissionCached = false;
    // Uptime of the last permission read; the initial value forces a fresh read.
    double permissionCheckedAt = -1000.0;

    // The main window's own state.
    // The owner chose to pair a further device.
    bool pairNewMode = false;
    // The advanced cards are shown.
    bool showAdvanced = false;
    // The Local Network explanation is on screen.
    bool localNetworkExplaining = false;
    // A desktop restore or desktop-creation review runs; neither starts again meanwhile.
    bool arrangingDesktops = false;
    // A diagnostics save panel is open; the save does nothing meanwhile.
    bool diagnosticSaveBusy = false;
    // Raised by every change of the diagnostics checkbox: a save chosen across one is void.
    int64_t diagnosticActionGeneration = 0;

    bool operator==(const DelegateState&) const = default;
};

}  // namespace vantoro::shell
