#pragma once

namespace vantoro::shell {

// Whether turning access on also confirms a recent pairing to the website:
// the owner's Start does, an automatic resumption does not.
enum class ConfirmRecentPairing { no, yes };

// Turning remote access on, as the launch and the status menu ask for it.
class AccessSwitch {
public:
    virtual ~AccessSwitch() = default;
    virtual void beginLocallyApprovedAccessIntent(ConfirmRecentPairing confirm) = 0;
    // The status menu's access item: Start while access is off, Stop while on.
    virtual void toggleAccess() = 0;
};

}  // namespace vantoro::shell
