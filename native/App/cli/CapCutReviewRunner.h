#pragma once

#include <string>

#include <QCoro/QCoroTask>

namespace vantoro::cli {

// The one runner of the five CapCut review modes, started once the entry has
// checked their count, position, instance and build: one review of refresh
// `id` against `evidence` (a Spaces run id, or for the unowned review the
// numeric-failure run), then its sentence on standard output and 0, or its
// held prefix with the error's description on standard error and 1. It never
// retries and touches no window itself.
namespace CapCutReviewRunner {

enum class Mode { preDisplayRestoration, unownedPreDisplayExit, preDisplayExit, preservingCurrentWindow, observedRecovery };

QCoro::Task<int> run(Mode mode, std::string id, std::string evidence);

}  // namespace CapCutReviewRunner
}  // namespace vantoro::cli
