#pragma once

namespace vantoro::testing {

// The frame write of window 61 that an original-frame review settled, in the
// runs the closed-frame and partial-restore reviews build on.
inline constexpr const char* kOwnerFrame = "3A1F6C2E-8B4D-4E7A-9C15-0D2B6E8F4A71";

}  // namespace vantoro::testing
