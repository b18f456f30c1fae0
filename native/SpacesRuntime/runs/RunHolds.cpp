#include "native/SpacesRuntime/runs/RunHolds.h"

#include <algorithm>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"
#include "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenSplitRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/retirements/NativeCensusReturnRetirement.h"
#include "native/SpacesRuntime/retirements/NativeEmptyCensusRetirement.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retirements/TeardownHold.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"
#include "native/SpacesRuntime/reviews/RunReviewReceipts.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"

namespace vantoro::RunHolds {
namespace {

using Kind = RunRetirementReceipts::Kind;

// The retirements that end an owned display's hold whatever its record says, in the order they are asked.
constexpr Kind kOwnedDisplayRetirements[] = {Kind::automaticTeardown, Kind::sourceEnded, Kind::split, Kind::normalization,
                                             Kind::ownedDisplayObserved};

bool ownerArrangementRetired(const std::filesystem::path& run) { return NativeOwnerArrangementRetirement::completed(run); }

// The journal's current bytes when its intents may still be owed: nothing for
// an owned-display ledger or once the owner-arrangement retirement is complete.
std::optional<std::string> ledgerOwingIntents(const DurableJournal& journal) {
    std::string current = journal.currentLedgerBytes();
    if (journal.hasOwnedDisplayRecord() || ownerArrangementRetired(journal.directory())) return std::nullopt;
    return current;
}

// A confirmed forward move that is still owed its reverse.
bool owedMove(const Intent& move, const std::vector<Intent>& active) {
    if (move.phase != IntentPhase::confirmed || !move.command.isMove() || move.reverseOf || move.relinquished.value_or(false)) return false;
    return std::none_of(active.begin(), active.end(), [&](const Intent& other) { return other.reverseOf == move.id; });
}

// The pinned check of the review `pin` names, which must pass for `run`.
void requirePinnedOriginal(const std::filesystem::path& run, const WriterLockReviewPin& pin) {
    switch (pin.kind) {
        case WriterLockReviewPin::Kind::reviewingSourceEnded:
            return NativeFullscreenSourceEndedRetirementReview::review().requireOriginal(run, pin.sha256);
        case WriterLockReviewPin::Kind::reviewingSplit: return NativeFullscreenSplitRetirementReview::review().requireOriginal(run, pin.sha256);
        case WriterLockReviewPin::Kind::reviewingNormalization:
            return NativeFullscreenNormalizationReview::review().requireOriginal(run, pin.sha256);
        case WriterLockReviewPin::Kind::retiringDisplayTeardown:
            return NativeFullscreenTeardownJournal::requireRetirableOriginal(run, pin.sha256);
        case WriterLockReviewPin::Kind::reviewingConfirmedDisplay:
            return NativeFullscreenTeardownJournal::requireConfirmedReleasedOriginal(run, pin.sha256);
    }
}

// Whether the run's display teardown holds; for the run under review a pin
// replaces the rule with the check it selects, which must pass.
bool teardownHoldsWriter(const std::filesystem::path& run, bool isRecovering, const std::optional<WriterLockReviewPin>& pin) {
    if (isRecovering && pin) {
        requirePinnedOriginal(run, *pin);
        return false;
    }
    return TeardownHold::holds(run);
}

bool ownedDisplayHoldsRun(const std::filesystem::path& run) {
    const auto journal = openRecordedJournal(run);
    return journal && ownedDisplayHolds(*journal);
}

bool holdsForward(const std::filesystem::path& run) {
    if (visitJournalsHold(run)) return true;
    const auto journal = openRecordedJournal(run);
    return journal && journalHoldsForward(*journal);
}

}  // namespace

std::unique_ptr<DurableJournal> openRecordedJournal(const std::filesystem::path& run) {
    SecureStorage::requirePrivateDirectory(run);
    if (!SecureStorage::statNoFollow(run / DurableJournal::kFileName)) return nullptr;
    return std::make_unique<DurableJournal>(run, JournalOpening::existingOnly, RunRetirementReceipts::check());
}

std::vector<Intent> activeMoveIntents(const DurableJournal& journal) {
    const auto current = ledgerOwingIntents(journal);
    return current ? RunReviewReceipts::activeMoves(journal.directory(), *current) : std::vector<Intent>{};
}

std::vector<FrameIntent> activeFrameIntents(const DurableJournal& journal) {
    const auto current = ledgerOwingIntents(journal);
    return current ? RunReviewReceipts::activeFrames(journal.directory(), *current) : std::vector<FrameIntent>{};
}

std::vector<FrameIntent> activeFrameIntents(const std::filesystem::path& run, const std::string& ledger) {
    if (ownerArrangementRetired(run)) return {};
    return RunReviewReceipts::activeFrames(run, ledger);
}

bool ownedDisplayHolds(const DurableJournal& journal) {
    const bool recordHolds = journal.ownedDisplayRecordHolds();
    const std::optional<std::string> persisted = journal.persisted();
    const bool retired = std::any_of(std::begin(kOwnedDisplayRetirements), std::end(kOwnedDisplayRetirements), [&](Kind kind) {
        return RunRetirementReceipts::completed(kind, journal.directory(), persisted);
    });
    return !retired && recordHolds;
}

bool journalHoldsForward(const DurableJournal& journal) {
    try {
        const auto frames = activeFrameIntents(journal);
        activeMoveIntents(journal);
        if (ownedDisplayHolds(journal)) return true;
        for (const auto& intent : journal.intents()) {
            if (intent.phase == IntentPhase::prepared || intent.phase == IntentPhase::effectUnknown || intent.compatLease) return true;
        }
        return std::any_of(frames.begin(), frames.end(),
                           [](const FrameIntent& frame) { return !frame.restored && frame.phase == IntentPhase::effectUnknown; });
    } catch (...) {
        return true;  // a hold that cannot be read out is a hold
    }
}

bool hasRecoverableAuthority(const DurableJournal& journal) {
    if (ownedDisplayHolds(journal)) return true;
    const auto frames = activeFrameIntents(journal);
    if (std::any_of(frames.begin(), frames.end(), [](const FrameIntent& frame) { return !frame.restored; })) return true;
    const auto moves = activeMoveIntents(journal);
    return std::any_of(moves.begin(), moves.end(), [&](const Intent& move) {
        return move.phase == IntentPhase::prepared || move.phase == IntentPhase::effectUnknown || move.compatLease.has_value() ||
               owedMove(move, moves);
    });
}

bool visitJournalsHold(const std::filesystem::path& run) {
    if (ownerArrangementRetired(run)) return false;
    NativeClosedFrameReview::validateIfPresent(run);
    if (NativePartialFrameRestoreReview::requiresHold(run)) return true;
    NativeCensusReturnRetirement::completed(run);
    return std::any_of(DesktopVisitJournal::kFileNames.begin(), DesktopVisitJournal::kFileNames.end(),
                       [&](const char* name) { return visitJournalHolds(run, name, VisitHoldScope::navigationAndRestores); });
}

bool visitJournalHolds(const std::filesystem::path& run, const std::string& filename, VisitHoldScope scope) {
    // A journal's own retirement is asked before its file, so a receipt that
    // cannot be judged is thrown even where the journal is gone.
    if (filename == DesktopVisitJournal::kSingletonVisits && NativeDesktopVisitReview::completedRetirement(run, filename)) return false;
    if (filename == DesktopVisitJournal::kCensusVisits && NativeCensusReturnRetirement::completed(run)) return false;
    const auto bytes = DesktopVisitJournal::read(run / filename);
    if (!bytes) return false;
    const DesktopVisitLedger ledger = DesktopVisitJournal::decode(*bytes);
    if (filename == DesktopVisitJournal::kCensusVisits && ledger.visits.empty()) return !NativeEmptyCensusRetirement::completed(run);
    return DesktopVisitJournal::holdsByItself(ledger, scope);
}

bool visitNavigationHolds(const std::filesystem::path& run, const std::string& filename) {
    if (!DesktopVisitJournal::isJournalName(filename)) throw JournalError(JournalError::Case::invalidProof);
    if (ownerArrangementRetired(run)) return false;
    return visitJournalHolds(run, filename, VisitHoldScope::navigation);
}

bool teardownHolds(const std::filesystem::path& run) { return TeardownHold::holds(run); }

void requireNoPendingTeardown(const std::filesystem::path& root) {
    const auto status = SecureStorage::statNoFollow(root);
    if (!status) return;
    JournalError::require(SecureStorage::isPrivateDirectory(*status), JournalError::Case::unsafeStorage);
    for (const auto& run : RunPaths::runEntries(root)) {
        const auto runStatus = SecureStorage::statNoFollow(run);
        JournalError::require(runStatus && SecureStorage::isPrivateDirectory(*runStatus), JournalError::Case::unsafeStorage);
        JournalError::require(!teardownHolds(run), JournalError::Case::recoveryOnly);
    }
}

void requireNoPendingTeardown() { requireNoPendingTeardown(RunPaths::rootLocation()); }

bool owesRecovery(const std::filesystem::path& run) {
    if (teardownHolds(run) || FullscreenNavigationJournal::requiresHold(run) || visitJournalsHold(run)) return true;
    const auto journal = openRecordedJournal(run);
    return journal && hasRecoverableAuthority(*journal);
}

bool refusesWriter(const std::filesystem::path& run, const std::optional<std::filesystem::path>& recovering, bool allowDirtySiblings,
                   const std::optional<WriterLockReviewPin>& pin) {
    const bool isRecovering = recovering && RunPaths::sameLocation(run, *recovering);
    if (teardownHoldsWriter(run, isRecovering, pin)) return true;
    if (FullscreenNavigationJournal::requiresHold(run)) return true;
    if (!isRecovering && ownedDisplayHoldsRun(run)) return true;
    if (allowDirtySiblings || isRecovering) return false;
    return holdsForward(run);
}

}  // namespace vantoro::RunHolds
