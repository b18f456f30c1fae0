#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenResolverDiagnostic.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "platform/AXUIElement.h"

namespace vantoro {

// The small pieces every fullscreen source read shares: the platform clock's
// uptime, this process, the two failures (recording a site first where one
// is named), the strict window-list row fields and the element time-out.
namespace FullscreenReadValues {

double uptime();
int32_t selfPid();

[[noreturn]] void changed();
[[noreturn]] void unavailable();
[[noreturn]] void unavailable(NativeFullscreenResolverDiagnostic::Site site);

// A rectangle that is neither null nor infinite: finite values and a
// positive width and height.
std::optional<Rect> usable(const Rect& rect);
// A row's bounds, when usable.
std::optional<Rect> usableBounds(const nlohmann::json& row);
// The row has exactly this window number, owner and layer 0.
bool rowOf(const nlohmann::json& row, uint32_t window, int32_t pid);
// A list of at most 8,192 dictionaries.
bool boundedRows(const std::optional<nlohmann::json>& rows);

void limitMessaging(const platform::AXUIElement& element);
// The frontmost application is the process `pid`.
bool frontmostIs(int32_t pid);

}  // namespace FullscreenReadValues
}  // namespace vantoro
