#pragma once

#include <cstdint>
#include <vector>

#include "native/App/activelayout/CanvasWindowMembershipProof.h"

namespace vantoro {

// The membership proof over the live machine: the process epoch of the
// Spaces session, the complete window list and the window server's Spaces
// of each window. What the layout probe and the readback both call.
namespace CanvasWindowMembership {

// Throws CanvasWindowMembershipProof::Failure.
CanvasWindowMembershipProof::Result read(int32_t pid, uint64_t birth, const std::vector<CanvasVisibleGeometry>& expected);

// The owner's entries of the complete window list, sorted by number; throws
// `unavailable` when the list or one of the owner's entries is unusable.
std::vector<CanvasWindowMembershipProof::OwnerWindow> inventory(int32_t pid);

}  // namespace CanvasWindowMembership
}  // namespace vantoro
