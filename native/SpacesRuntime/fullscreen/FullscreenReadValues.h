#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenResolverDiagnostic.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/types/AXUIElement.h"

namespace vantoro {

// The small pieces every fullscreen source read shares: the platform clock's
// uptime, this process, the two failures (recording a site first where one
// is named), the strict window-list row fields and the element time-out.
namespace FullscreenReadValues {

double uptime();
int32_t selfPid();

[[noreturn]] void changed();
// changed() unless `condition` holds.
void requireUnchanged(bool condition);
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
// The login window is in front (the screen is locked or no one is logged in).
bool loginWindowInFront();

// The platform's rectangle intersection test.
bool intersects(const Rect& a, const Rect& b);
// The display's bounds as the platform reads them, tested or not.
std::optional<Rect> displayBounds(uint32_t display);
std::optional<Rect> usableDisplayBounds(uint32_t display);

// The Spaces of a validated raw observation, with the membership of the
// windows that belong to at least one of them.
Snapshot snapshotOf(const RawSpaceObservation& observation);
// snapshotOf a fresh two-pass observation through a read-only adapter.
Snapshot observedSnapshot();

}  // namespace FullscreenReadValues
}  // namespace vantoro
