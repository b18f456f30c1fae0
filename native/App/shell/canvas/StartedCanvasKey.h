#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/shell/session/SessionDisplayFacts.h"
#include "platform/types/Size.h"

namespace vantoro::shell::StartedCanvasKey {

// The policy key of the canvas a session's capture started with, which the
// canvas monitor compares its wishes against. `resolved` gives the canvas
// asked for, `started` the scale the stream runs at (it may differ after a
// retry), `facts` the source's plan, and `minimum` the logical size a canvas
// intent's window needed: each minimum side is the larger of the plan's base
// and that size, so a restart made for a larger window is the canvas in force.
std::string of(const nlohmann::json& resolved, const nlohmann::json& started, const SessionDisplayFacts& facts,
               const std::optional<platform::Size>& minimum);

}  // namespace vantoro::shell::StartedCanvasKey
