#include "platform/mac/WindowInfo.h"

#include "platform/types/PropertyNumbers.h"

namespace vantoro::platform::WindowInfo {

std::optional<int64_t> layer(const nlohmann::json& row) {
    return PropertyNumbers::field(row, "kCGWindowLayer", PropertyNumbers::int64);
}

std::optional<uint32_t> number(const nlohmann::json& row) {
    return PropertyNumbers::field(row, "kCGWindowNumber", PropertyNumbers::uint32);
}

std::optional<int32_t> ownerPid(const nlohmann::json& row) {
    return PropertyNumbers::field(row, "kCGWindowOwnerPID", PropertyNumbers::int32);
}

std::optional<Rect> bounds(const nlohmann::json& row) {
    if (!row.is_object()) return std::nullopt;
    const auto found = row.find("kCGWindowBounds");
    if (found == row.end()) return std::nullopt;
    const auto x = PropertyNumbers::field(*found, "X", PropertyNumbers::real);
    const auto y = PropertyNumbers::field(*found, "Y", PropertyNumbers::real);
    const auto width = PropertyNumbers::field(*found, "Width", PropertyNumbers::real);
    const auto height = PropertyNumbers::field(*found, "Height", PropertyNumbers::real);
    if (!x || !y || !width || !height) return std::nullopt;
    return Rect{*x, *y, *width, *height};
}

std::optional<bool> isOnscreen(const nlohmann::json& row) {
    if (!row.is_object()) return std::nullopt;
    const auto found = row.find("kCGWindowIsOnscreen");
    if (found == row.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

}  // namespace vantoro::platform::WindowInfo
