#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/retiring/RetirementLocks.h"

namespace vantoro::NativeOwnerArrangementRetirement {

// Runs `body` (a callable answering a QCoro::Task) under the run's
// RetirementLocks (single instance, the all-runs writer lock with dirty
// siblings allowed, the run's ".writer-lock") and answers its value or error;
// the locks go however it ends.
template <typename Body>
auto withLocks(std::filesystem::path directory, Body body) -> decltype(body()) {
    return underRetirementLocks(std::move(directory), std::move(body));
}

// Under the locks: a run not yet retired (JournalError::recoveryOnly), its
// context and one observation of its windows; answers the canonical bytes of
// the five pins the owner reads. Writes nothing; every error passes on.
QCoro::Task<std::string> inspect(std::filesystem::path directory);

// Under the locks and an input guard: this build's own manifest (its SHA-256
// `reviewerSHA`, version "0.1.77"), a run not yet retired whose files hash to
// `fingerprintsSHA`, and five observations that all hash to `observationSHA`
// (three watched 100 ms apart, a final one after a second single-instance
// check, a confirming one after the final checks), the files unchanged and
// the observed front app still in front and not the login window; then writes
// "owner-current-arrangement-retirement.json" once with the final
// observation. Input up to the third watched observation is
// JournalError::invalidProof, after it NativeSpaceFailure::cancelled; any
// other failed proof is JournalError::invalidProof; the steps' errors pass
// on. Nothing is written unless every check passed.
QCoro::Task<void> retire(std::filesystem::path directory, std::string fingerprintsSHA, std::string observationSHA,
                         std::string reviewerSHA, std::string manifest);

}  // namespace vantoro::NativeOwnerArrangementRetirement
