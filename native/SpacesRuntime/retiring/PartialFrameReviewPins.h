#pragma once

#include <string>

namespace vantoro::NativePartialFrameRestoreReview {

// What the operator hands the partial-frame review: the inspection's
// observation, frame and evidence pins and this build's manifest hash.
struct ReviewPins {
    std::string observationSHA;
    std::string frameSHA;
    std::string evidenceSHA;
    std::string reviewerSHA;
};

}  // namespace vantoro::NativePartialFrameRestoreReview
