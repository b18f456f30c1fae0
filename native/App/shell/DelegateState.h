#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/access/SessionRecoveryGate.h"
#include "native/App/access/SetupAccessPolicy.h"
#include "native/App/canvas/CaptureCanvasTransitionGate.h"
#include "native/App/canvas/CaptureViewportRequests.h"
#include "native/App/canvas/PhysicalDisplayRecoveryPolicy.h"
#include "native/App/canvas/PhysicalFitRestore.h"
#include "native/App/pairing/AccountBinding.h"
#include "native/App/pairing/HostConfiguration.h"
#include "native/App/pairing/IdentityStore.h"

namespace vantoro::shell {

// The delegate's session, pairing and setup state, with the values its
// construction stores. Main thread only.
struct DelegateState {
    // Remote access is on (the owner chose Start and the listener runs or is being restarted).
    bool enabled = false;
    // A pairing request is running.
    bool pairing = false;
    // "off", "checking", "ready", "connecting", "connected" or "unavailable".
    std::string phase = "off";
    std::string activeSession;
    int64_t activeOfferUntil = 0;
    // Raised when a capture starts for a session, a session fails and access goes off; long tasks compare it.
    int64_t operation = 0;
    // Raised when access is turned on and when it is turned off.
    int64_t lifecycle = 0;
    // Quitting has begun; blocks new pairing, access and self-repair.
    bool terminating = false;
    std::string explicitDisconnectSession;
    // The saved pairing and account binding, loaded at launch.
    std::optional<HostConfiguration> config;
    std::optional<AccountBinding> account;
    // The binding of the phone the connect flow linked just now, until the pairing it hands over ends.
    std::optional<AccountBinding> pendingBinding;
    // The last pairing saved a pairing; kept until the next one.
    bool lastPairingApproved = false;
    // After the saved pairing could not be loaded: one exists but cannot be read now (`present`),
    // or the keychain cannot be asked (`keychainUnreachable`); the Mac counts as unpaired until it
    // is read or known to be absent. `none` otherwise.
    IdentityStore::SavedPairing unreadIdentity = IdentityStore::SavedPairing::none;
    bool identityUnreadable() const { return unreadIdentity != IdentityStore::SavedPairing::none; }
    SetupAccessPolicy setupAccess;
    // The reconnect loop's attempt count and the serial that makes older attempts stale.
    SessionRecoveryGate recoveryGate;
    // The last ended session, closed on the website before the helper listens again.
    std::string recoverySessionToRevoke;
    // Whether the coming unavailability counts as an outage (not after a browser's own stop).
    bool connectionPhaseOutageEligible = true;
    // While a capture source changes, only resize and release inputs pass.
    bool sourceTransitionPending = false;
    std::string displayPreparationID;
    double applicationsPreparationUntil = 0;
    std::string applicationsPreparedRequestId;
    // Uptimes of the recent automatic recoveries after the system ended screen capture.
    std::vector<double> systemStopRestarts;
    bool resumeAccessAfterPairing = false;
    CaptureCanvasTransitionGate canvasGate;
    PhysicalDisplayRecoveryPolicy displayRecovery;
    CaptureViewportRequests viewportRequests;
    PhysicalFitRestore physicalFitRestore;
    // The display request in force for the session.
    nlohmann::json displayRequest = nlohmann::json::object();
    // The Space current on the input display when the last capture start was called; 0 when unknown.
    uint64_t ownerSpace = 0;
    // The policy key of the canvas in force.
    std::string canvasKey;

    // The main window's own state.
    // The owner chose to pair a further device.
    bool pairNewMode = false;
    // The advanced cards are shown.
    bool showAdvanced = false;
    // A desktop restore or desktop-creation review runs; neither starts again meanwhile.
    bool arrangingDesktops = false;
    // The last notice of a capture stop whose cleanup stayed held.
    std::string heldCleanupNotice;

    bool operator==(const DelegateState&) const = default;
};

}  // namespace vantoro::shell
