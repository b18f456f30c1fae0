#pragma once

#include <string>

namespace vantoro::NativeConfirmedFrameReview {

// What the operator hands the confirmed-current frame review: the
// inspection's ledger, observation and frame pins, this build's manifest
// hash, and the manifest of the build that ran the run with its hash.
struct ReviewPins {
    std::string ledgerSHA;
    std::string observationSHA;
    std::string frameSHA;
    std::string reviewerSHA;
    std::string original;  // the earlier build's "release-source.json" bytes
    std::string originalSHA;
};

}  // namespace vantoro::NativeConfirmedFrameReview
