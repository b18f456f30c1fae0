#pragma once

#include <optional>

#include "native/App/cli/ModeContext.h"

// The journal reviews the entry selects by an option found anywhere or at a
// position: each answers the mode's exit status, or nothing when its options
// are absent so that the dispatch goes on.
namespace vantoro::cli::JournalReviewModes {

// "--retire-released-fullscreen-source-absent", "--review-confirmed-release-source-alive",
// "--review-confirmed-return-source-alive": the option at position 1 (found elsewhere
// it refuses rather than falls through), the count, a UUID at position 2.
std::optional<int> runFullscreenTeardownReview(ModeContext& context);
// The five CapCut reviews, with their counts, positions, exclusive-process
// check and pinned bundle versions.
std::optional<int> runCapCutReview(ModeContext& context);
// The local recovery run and its child modes: every argument failure is one
// message on standard error; another instance refuses with its own.
std::optional<int> runLocalRecovery(ModeContext& context);

}  // namespace vantoro::cli::JournalReviewModes
