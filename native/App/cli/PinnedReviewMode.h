#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::PinnedReviewMode {

// The pinned fullscreen review a mode runs.
enum class Review { normalization, split, sourceEnded };

// The runner of a pinned review's inspection "--inspect-... RUN UUID" and its
// review "--review-... RUN UUID PINS OBSERVATION REVIEWER MANIFEST WORD WORD"
// (arguments already shaped by the dispatch): prints the inspection's JSON,
// or the review's success line, and answers 0. Every failure, its own checks
// (reader version, words, manifest) included, writes the review's one fixed
// held text without naming the cause and answers 1.
QCoro::Task<int> run(Review review, ArgumentVector arguments);

}  // namespace vantoro::cli::PinnedReviewMode
