#pragma once

#include <string>

namespace vantoro {

// The one review a writer lock may be taken for: the run under review is
// admitted by the pinned check of that review (its journal's SHA-256, 64
// lower-case hex digits) instead of its display-teardown hold rule.
struct WriterLockReviewPin {
    enum class Kind {
        retiringDisplayTeardown,    // the release retirement of an absent source
        reviewingConfirmedDisplay,  // the review of a released alive source
        reviewingNormalization,     // the pinned normalization review
        reviewingSplit,             // the pinned split review
        reviewingSourceEnded,       // the pinned source-ended review
    };

    Kind kind;
    std::string sha256;
};

}  // namespace vantoro
