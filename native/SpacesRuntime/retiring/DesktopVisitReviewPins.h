#pragma once

#include <cstdint>
#include <string>

namespace vantoro::NativeDesktopVisitReview {

// What the operator hands the unknown desktop-visit review: the inspection's
// pins, the manifest of the build that made the held run with its hash, and
// this build's manifest hash.
struct ReviewPins {
    std::string visitSHA256;
    std::string intentsSHA256;
    std::string baselineSHA256;
    std::string originalManifest;
    std::string originalSourceSHA256;
    std::string reviewerSourceSHA256;
    uint64_t expectedCurrent = 0;
    std::string expectedObservationSHA256;
};

}  // namespace vantoro::NativeDesktopVisitReview
