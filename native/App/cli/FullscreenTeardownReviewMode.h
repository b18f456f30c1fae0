#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

// The runners of the operator's settlements of a held display teardown: the
// run of position 2 under the run root, the pins of positions 3 onwards
// passed on unchanged, one fixed line printed for the outcome. The entry has
// checked the option's position, the count and the run's UUID.
namespace vantoro::cli::FullscreenTeardownReviewMode {

enum class Review {
    releasedSourceAbsent,   // "--retire-released-fullscreen-source-absent"
    confirmedReleaseAlive,  // "--review-confirmed-release-source-alive"
    confirmedReturnAlive,   // "--review-confirmed-return-source-alive": the return pin at position 6
};

// Status 0 with the success line on standard output once the receipt is
// written; status 1 with the held line on standard error for any failure,
// whose detail is not printed.
QCoro::Task<int> run(Review which, ArgumentVector arguments);

}  // namespace vantoro::cli::FullscreenTeardownReviewMode
