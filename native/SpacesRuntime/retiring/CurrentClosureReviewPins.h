#pragma once

#include <string>

namespace vantoro::NativeCurrentClosureReview {

// What the operator hands the current-closure review: the inspection's
// ledger and observation pins, this build's manifest hash, and the manifest
// of the build that ran the run with its hash.
struct ReviewPins {
    std::string ledgerSHA;
    std::string observationSHA;
    std::string reviewerSHA;
    std::string original;  // the earlier build's "release-source.json" bytes
    std::string originalSHA;
};

}  // namespace vantoro::NativeCurrentClosureReview
