#pragma once

#include <cstdint>
#include <set>

#include "native/SpacesRuntime/model/Rect.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// The two checks a raw pass applies to each window it reads.
namespace RawBoundWindowReadback {

// App-sized windows (wider than 160 and taller than 120 points) are read;
// smaller ones only when the caller retains them.
bool include(uint32_t id, const Rect& frame, const std::set<uint32_t>& retainingIDs);

// A retained window must still belong to the same process and have a finite,
// non-empty frame; NativeSpaceFailure::identityChanged otherwise. Windows not
// retained always pass.
void admit(const Window& window, const Rect& frame, const std::set<Window>& retaining);

}  // namespace RawBoundWindowReadback
}  // namespace vantoro
