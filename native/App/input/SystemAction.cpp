#include "native/App/input/SystemAction.h"

namespace vantoro::input {

std::optional<SystemAction> systemActionNamed(const std::string& name) {
    if (name == "applications") return SystemAction::applications;
    if (name == "mission-control") return SystemAction::missionControl;
    return std::nullopt;
}

}  // namespace vantoro::input
