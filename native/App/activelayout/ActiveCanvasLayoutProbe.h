#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/App/activelayout/ActiveCanvasLayout.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"

namespace vantoro {

// Takes one consistent reading of the app whose windows fill a display,
// read-only and all or nothing: the process, the app in front and the
// display's current Space are the same at its first and its last read, or it
// throws. The readable size is part of the call and does not change the
// reading; the startup source matters only while a system notice is in
// front, when the reading describes the source's app behind it.
//
// Throws NativeCanvasProbeFailure, CanvasGeometryRequirement::Failure and,
// behind a notice, what the fullscreen source's startup checks throw.
namespace ActiveCanvasLayoutProbe {

// The Accessibility pass starts no window after this much uptime.
inline constexpr double kBudgetSeconds = 0.6;
inline constexpr size_t kMaximumAccessibilityWindows = 64;

ActiveCanvasLayout sample(uint32_t display, double readableWidth, double readableHeight,
                          const std::optional<NativeFullscreenSource>& startupSource);

// The app is one of the system's overlays (the app launcher, Spotlight,
// Launchpad): its bundle identifier is one of theirs and its bundle lies
// exactly where theirs does.
bool systemOverlay(const std::optional<std::string>& bundle, const std::optional<std::string>& executable);

// The start time of the process in microseconds as its process-table entry
// gives it; nothing without a whole entry naming that pid or with a start
// within the first second. One read, whatever state the process is in.
std::optional<uint64_t> birth(int32_t pid);

}  // namespace ActiveCanvasLayoutProbe
}  // namespace vantoro
