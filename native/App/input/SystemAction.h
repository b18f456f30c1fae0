#pragma once

#include <optional>
#include <string>

namespace vantoro::input {

// The system applications a viewer may open: the app launcher, or Mission Control.
enum class SystemAction { applications, missionControl };

// "applications" or "mission-control"; nothing for any other text.
std::optional<SystemAction> systemActionNamed(const std::string& name);

}  // namespace vantoro::input
