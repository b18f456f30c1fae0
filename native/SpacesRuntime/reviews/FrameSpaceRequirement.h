#pragma once

namespace vantoro::NativeClosedFrameReview {

// Whether an observation of a closed frame's window requires the frame's
// display to show the frame intent's Space: the inspection and the review
// prove the window gone where it was; a later continued-absence check accepts
// whatever Space the display shows and records it.
enum class FrameSpaceRequirement { frameSpaceCurrent, anyCurrentSpace };

}  // namespace vantoro::NativeClosedFrameReview
