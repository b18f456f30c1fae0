#pragma once

#include "native/App/shell/AccessSwitch.h"

namespace vantoro::shell {

// Stands in for turning access on until the session control exists: access
// stays off.
class AccessSwitchStandIn final : public AccessSwitch {
public:
    void beginLocallyApprovedAccessIntent(ConfirmRecentPairing) override {}
    void toggleAccess() override {}
};

}  // namespace vantoro::shell
