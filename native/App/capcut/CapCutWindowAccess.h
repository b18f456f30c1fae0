#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "native/App/capcut/CapCutRefreshWindow.h"
#include "native/SpacesRuntime/adapter/NativeWindowPresentation.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshIdentity.h"
#include "platform/types/AXUIElement.h"

namespace vantoro {

// How the CapCut refresh finds and reads CapCut's window: through
// accessibility, the window list and a read-only Spaces adapter made for each
// call. Nothing is cached between calls and nothing here throws: what cannot
// be read or resolved is nothing (or false).
namespace CapCutWindowAccess {

// Messaging time-out of every window element and of the app element a
// window is resolved through.
inline constexpr double kWindowTimeout = 0.2;
// An "AXWindows" list longer than this is not searched.
inline constexpr size_t kMostListedWindows = 64;

// Which windows projectWindow accepts.
enum class Selection { anySpace, currentSpaceOnly };

// The window element of `identity`: the same process, then the app's main or
// focused window with that number, else the one element of "AXWindows" with
// it (the process still the same).
std::optional<platform::AXUIElement> resolve(const CapCutRefreshIdentity& identity);
// The window's one Space and the current Space of that Space's display.
std::optional<NativeWindowPresentation> presentation(const CapCutRefreshIdentity& identity);
// The app's main, else focused, window when it is a standard window with a
// window number, the process is still `birth` and its presentation reads
// (with currentSpaceOnly, on its display's current Space); the element gets
// kWindowTimeout.
std::optional<std::pair<platform::AXUIElement, CapCutRefreshIdentity>> projectWindow(const platform::AXUIElement& app,
                                                                                     int32_t pid, uint64_t birth,
                                                                                     Selection selection);
// The one row of the window list of all windows (at most 8,192 rows) with
// the window number and owner pid of `identity`.
std::optional<nlohmann::json> soleRow(const CapCutRefreshIdentity& identity);
// The operations on the window detection found.
CapCutRefreshWindow operations(const CapCutRefreshTarget& detected);

}  // namespace CapCutWindowAccess
}  // namespace vantoro
