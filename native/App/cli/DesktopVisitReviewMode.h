#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::DesktopVisitReviewMode {

// The runner of the desktop-visit modes (arguments already shaped by the
// dispatch): "--inspect-unknown-desktop-visit RUN" prints the inspection;
// "--review-unknown-desktop-visit RUN VISIT INTENTS BASELINE ORIGINAL-SHA
// MANIFEST REVIEWER CURRENT OBSERVATION retain-historical-unknown",
// "--fresh-return-reviewed-desktop-visit RUN REVIEW REVIEWER" and
// "--retire-unarmed-desktop-return RUN REVIEW REQUEST VISITS INTENTS REVIEWER
// CURRENT OBSERVATION acknowledge-preparation-may-have-effects" print their
// success sentence. Each answers 0, or 1 after its held line on standard
// error for every failure, a wrong word, a bad current Space and an
// unreadable manifest included.
QCoro::Task<int> run(ArgumentVector arguments);

}  // namespace vantoro::cli::DesktopVisitReviewMode
