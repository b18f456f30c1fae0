#pragma once

#include <cstdint>
#include <optional>

#include "native/SpacesRuntime/display/NativeMirrorRouteObservation.h"

namespace vantoro {

// The proof that the physical display mirrors the private virtual display
// and which of the two holds the pair's desktops.
namespace NativeMirrorDisplayRoute {

// The display of the pair that holds its Spaces, when two readings taken one
// after the other agree on a route where `physical` mirrors `virtualDisplay`
// (and nothing else does), the virtual display mirrors nothing and is the
// captured one, every online display is mapped, the 1 to 128 Spaces are
// distinct and on online displays, the pair's Spaces are all on one of the
// two displays with an ordinary one among them, and that display's current
// Space is one of them. A `retaining` display must be the result.
// NativeSpaceFailure::unsupported otherwise.
uint32_t resolve(uint32_t physical, uint32_t virtualDisplay, uint32_t captured, const NativeMirrorRouteObservation& first,
                 const NativeMirrorRouteObservation& second, std::optional<uint32_t> retaining);

}  // namespace NativeMirrorDisplayRoute
}  // namespace vantoro
