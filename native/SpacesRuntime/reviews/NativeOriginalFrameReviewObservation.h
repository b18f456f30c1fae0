#pragma once

#include <string>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/reviews/FrameObservation.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReviewReceipt.h"

namespace vantoro::NativeOriginalFrameReview {

// The live proof under the original and owner frame reviews (the run's own
// reads are in retiring/NativeOriginalFrameReviewSteps.h): the window of
// `frame` is, right now, owned by the same process, a member of exactly the
// intent's Space, which is ordinary and current on its display, an ordinary
// standard window on layer 0, neither minimised nor in full screen, with an
// accessibility frame the window server reports identically and that `kind`
// admits. The desktop is read before and after the window reads and both
// readings must agree. JournalError::invalidProof for every failed check; the
// raw observation's own errors pass through. `ledger` is carried into the
// result unread.
FrameObservation observeFrame(const std::string& ledger, const FrameIntent& frame, ReviewKind kind);

}  // namespace vantoro::NativeOriginalFrameReview
