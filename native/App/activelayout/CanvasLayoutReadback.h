#pragma once

#include <cstdint>
#include <optional>

#include "native/App/activelayout/ActiveCanvasLayout.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "platform/types/Rect.h"

namespace vantoro {

// Whether the screen still shows exactly what a layout sample recorded: the
// display's bounds, its current Space, the app in front, the process's
// identity, its on-screen windows and their membership proof, compared
// exactly. Accessibility is not read again. Never throws, changes nothing;
// a no says only "not yet stable".
namespace CanvasLayoutReadback {

// With the recorded process in front.
bool matches(const ActiveCanvasLayout& layout, uint32_t display, const platform::Rect& viewport);
// With the native-fullscreen source the start bound (its window, process
// and Space must be the recorded ones, and the display must still show it
// or the recorded notice in front of it); without one, matches().
bool matchesStartup(const ActiveCanvasLayout& layout, const std::optional<NativeFullscreenSource>& source, uint32_t display,
                    const platform::Rect& viewport);

}  // namespace CanvasLayoutReadback
}  // namespace vantoro
