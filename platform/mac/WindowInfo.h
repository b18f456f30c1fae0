#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/types/Rect.h"

namespace vantoro::platform {

// The fields of one row of the window list (WindowServer::copyWindowInfo),
// read strictly (PropertyNumbers): nothing when the row is not a dictionary,
// lacks the key, or holds another kind of value.
namespace WindowInfo {

std::optional<int64_t> layer(const nlohmann::json& row);
std::optional<uint32_t> number(const nlohmann::json& row);
std::optional<int32_t> ownerPid(const nlohmann::json& row);
// "kCGWindowBounds" as a rectangle: a dictionary of the four numbers "X",
// "Y", "Width" and "Height".
std::optional<Rect> bounds(const nlohmann::json& row);
// "kCGWindowIsOnscreen", a Boolean (a number never passes for one).
std::optional<bool> isOnscreen(const nlohmann::json& row);

}  // namespace WindowInfo
}  // namespace vantoro::platform
