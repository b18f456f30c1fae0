#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace vantoro {

// The window server's window list as the canvas layout's readers accept it.
namespace CanvasWindowList {

inline constexpr size_t kMaximumEntries = 8'192;
// On-screen windows only, desktop elements left out.
inline constexpr uint32_t kOnScreenOptions = 17;

// The list for `options`, relative to no window: nothing unless it is an
// array of at most kMaximumEntries dictionaries.
std::optional<nlohmann::json> read(uint32_t options);
// The on-screen entries of `pid`, in list order: owner and on-screen flag
// read strictly, entries without them left out.
nlohmann::json onScreenEntriesOf(const nlohmann::json& rows, int32_t pid);

}  // namespace CanvasWindowList
}  // namespace vantoro
