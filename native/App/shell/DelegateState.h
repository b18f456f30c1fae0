#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/App/access/SetupAccessPolicy.h"
#include "native/App/pairing/AccountBinding.h"
#include "native/App/pairing/HostConfiguration.h"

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
    // A saved identity exists but cannot be read now; the Mac counts as unpaired until it can.
    bool identityUnreadable = false;
    SetupAccessPolicy setupAccess;
    bool screenRequested = false;
    bool screenPermissionCached = false;
    bool controlPermissionCached = false;
    // Uptime of the last permission read; the initial value forces a fresh read.
    double permissionCheckedAt = -1000.0;

    bool operator==(const DelegateState&) const = default;
};

}  // namespace vantoro::shell
