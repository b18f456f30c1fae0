#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/session/RestoreRouting.h"

namespace vantoro::NativeConfirmedFrameReview {

// The completion proof of the restoration after confirmed-current and
// current-closure reviews: what a finished restore must show.

// The Space the window of `frame` must end on: its own Space, unless the run
// moved the window once and reversed that move exactly (then the move's
// origin). Two forward moves of the window, or a move without its current
// counterpart, are JournalError::invalidProof; a missing or inexact reverse
// of an unrelinquished move is JournalError::unresolved.
uint64_t completionSpace(const FrameIntent& frame, const std::vector<Intent>& originals, const std::vector<Intent>& current);

// Every forward move of `originals` ended as it must: unchanged and not newly
// reversed for a closed window, without a reverse once relinquished, and
// otherwise reversed exactly once (JournalError::unresolved when not). A
// forward intent that is not a move, has no current counterpart, or a closed
// window's new reverse is JournalError::invalidProof.
void requireTerminalMoves(const std::vector<Intent>& originals, const std::vector<Intent>& current,
                          const std::set<Window>& closed);

// Proves the restore complete against `physical` (the session's last
// observation): every active frame intent restored and within 3 points of its
// original on its completion Space, every move returned to its origin at the
// frame recorded before it, the reviewed windows and closures as reviewed,
// the desktop re-proven after 1 ms, and no visit or fullscreen navigation
// journal holding. JournalError::unresolved for anything left short (and for
// `valid` false at the first check), NativeSpaceFailure::cancelled for `valid`
// false at the late checks; the readers' errors pass through.
QCoro::Task<void> requireCompletion(std::filesystem::path directory, std::string bytes, std::vector<Receipt> rows,
                                    std::vector<NativeCurrentClosureReview::Receipt> closures,
                                    RestoreRouting::ObservedFrames physical, std::function<bool()> valid);

}  // namespace vantoro::NativeConfirmedFrameReview
