#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/session/ExistingWindowMove.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"

namespace vantoro {

ExistingDesktopPreview NativeSpacesSession::previewExistingMove(uint32_t display) {
    NativeSpaceFailure::require(!allocation_.allDesktopFit && ExistingWindowMove::idleFreshRun(activity_, journal_),
                                NativeSpaceFailure::Case::unknown);
    Snapshot snapshot = adapter_->snapshot();
    const auto& admission = adapter_->admissionRaw();
    if (!admission) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
    return ExistingDesktopPreview{std::move(snapshot), *admission, adapter_->actionableWindows(), display};
}

QCoro::Task<void> NativeSpacesSession::moveExisting(ExistingDesktopPreview preview, Window window, uint64_t target,
                                                    LocalAuthority localAuthority, platform::CancellationToken cancellation) {
    // A session that tiled has its fit to restore: the move is for a run that did nothing else.
    NativeSpaceFailure::require(!allocation_.allDesktopFit, NativeSpaceFailure::Case::cancelled);
    ExistingWindowMove move(*adapter_, journal_, directory_, {activity_, complete_, awaitingReview_}, std::move(preview), window,
                            target, std::move(localAuthority), std::move(cancellation));
    co_await move.run();
}

bool NativeSpacesSession::canDiscardEmptyMoveAttempt() const {
    if (activity_.running || allocation_.allDesktopFit || awaitingReview_ || !ExistingWindowMove::holdsNothing(journal_)) {
        return false;
    }
    try {
        // What is on disk decides: the file may hold what memory does not.
        const DurableJournal reread(directory_, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
        return ExistingWindowMove::holdsNothing(reread);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vantoro
