#include "native/SpacesRuntime/session/SessionRestore.h"

#include <algorithm>
#include <set>
#include <vector>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/fit/AllDesktopVisit.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/retirements/NativeCensusReturnRetirement.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/model/OrdinarySpaces.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"
#include "native/SpacesRuntime/runs/RecoveredRestoreGate.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/RestoreFramePhase.h"
#include "native/SpacesRuntime/session/RestoreMovePhase.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/bridge/VTNativeSpaceBridge.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;
using Failure = NativeSpaceFailure::Case;

// A name that exists, or that cannot even be examined, is taken as present.
bool presentOrUnexaminable(const std::filesystem::path& path) {
    try {
        return SecureStorage::statNoFollow(path).has_value();
    } catch (const JournalError&) {
        return true;
    }
}

// A fullscreen navigation journal that cannot be read holds like one that says so.
bool fullscreenNavigationHolds(const std::filesystem::path& directory) {
    try {
        return FullscreenNavigationJournal::requiresHold(directory);
    } catch (...) {
        return true;
    }
}

bool anyUnknownIntent(const std::vector<Intent>& intents) {
    return std::any_of(intents.begin(), intents.end(),
                       [](const Intent& intent) { return intent.phase == IntentPhase::effectUnknown; });
}

bool anyUnknownUnrestored(const std::vector<FrameIntent>& frames) {
    return std::any_of(frames.begin(), frames.end(),
                       [](const FrameIntent& frame) { return !frame.restored && frame.phase == IntentPhase::effectUnknown; });
}

}  // namespace

SessionRestore::SessionRestore(Session session, NativeSpacesSession::LocalAction action, LocalAuthority localAuthority,
                               RestoreRouting routing, platform::CancellationToken cancellation)
    : session_(std::move(session)),
      action_(action),
      localAuthority_(std::move(localAuthority)),
      routing_(std::move(routing)),
      cancellation_(std::move(cancellation)) {}

QCoro::Task<void> SessionRestore::run() {
    if (session_.journal.ledger().ownedDisplay) {
        confirmOwnedDisplayHold();
        co_return;
    }
    admit();
    authority_.emplace(session_.activity, localAuthority_, cancellation_);
    std::exception_ptr failure;
    try {
        co_await runAdmitted();
    } catch (...) {
        failure = std::current_exception();
    }
    raiseHold(NavigatorHold::counted);
    if (failure) std::rethrow_exception(failure);
}

// Such a run holds no moves or frames: the hold must be this process's own and idle.
void SessionRestore::confirmOwnedDisplayHold() {
    session_.requireLiveDisplayOwner();
    const bool idleAndLocal = action_ == NativeSpacesSession::LocalAction::authorized && localAuthority_() &&
                              !session_.activity.running && !fullscreenNavigationHolds(session_.directory);
    JournalError::require(idleAndLocal, Case::recoveryOnly);
    session_.complete = true;
}

void SessionRestore::admit() {
    const std::filesystem::path& directory = session_.directory;
    JournalError::require(!NativeOwnerArrangementRetirement::completed(directory), Case::recoveryOnly);
    RunHolds::activeFrameIntents(session_.journal);
    NativePartialFrameRestoreReview::requireNormalRestoreReady(directory);
    JournalError::require(!(session_.restoreVisits && session_.restoreVisits->unknown()), Case::recoveryOnly);
    JournalError::require(!RunHolds::visitNavigationHolds(directory, DesktopVisitJournal::kRestoreVisits), Case::recoveryOnly);
    JournalError::require(!NativeCensusReturnRetirement::completed(directory), Case::recoveryOnly);
    NativeSpaceFailure::require(action_ == NativeSpacesSession::LocalAction::authorized, Failure::cancelled);
    NativeSpaceFailure::require(!session_.activity.running, Failure::cancelled);
    NativeSpaceFailure::require(localAuthority_().has_value(), Failure::cancelled);
}

QCoro::Task<void> SessionRestore::runAdmitted() {
    const std::filesystem::path& directory = session_.directory;
    SessionOperation running(session_.activity, directory, SessionOperation::WriterLock::notTaken, std::nullopt);
    if (fullscreenNavigationHolds(directory)) {
        session_.awaitingReview = true;
        throw JournalError(Case::recoveryOnly);
    }
    for (const char* visits : {DesktopVisitJournal::kCensusVisits, DesktopVisitJournal::kSingletonVisits}) {
        JournalError::require(!RunHolds::visitNavigationHolds(directory, visits), Case::recoveryOnly);
    }
    co_await restoreAllDesktopFit();
    // A restore visit journal this session did not create is another restore's, under review.
    const bool foreignRestoreVisits =
        !session_.restoreVisits && presentOrUnexaminable(directory / DesktopVisitJournal::kRestoreVisits);
    JournalError::require(!foreignRestoreVisits, Case::recoveryOnly);
    authority_->takeEffectAuthority();
    session_.adapter.requireEffects();
    SpaceWriterLock lock;
    lock.acquire(directory, true);
    authority_->startAdmissionBudget();
    settleUndispatched();
    const bool routed = !routing_.isReviewed() || (routing_.beforeEffect() && routing_.terminalObservation());
    JournalError::require(routed, Case::invalidProof);

    RestoreContext context(session_.adapter, session_.journal, directory, session_.restoreVisits, *authority_, routing_);
    co_await RestoreFramePhase(context).run();
    co_await RestoreMovePhase(context).run();
    co_await end(context);
}

QCoro::Task<void> SessionRestore::restoreAllDesktopFit() {
    const std::filesystem::path& directory = session_.directory;
    SessionAllocationState& allocation = session_.allocation;
    if (!allocation.allDesktopFit) {
        // A fit another session left is restored only as a frame review licensed it.
        if (!presentOrUnexaminable(directory / DesktopVisitJournal::kVisits)) co_return;
        const std::string ledger = ReceiptFiles::read(directory / DurableJournal::kFileName);
        JournalError::require(RecoveredRestoreGate::permits(directory, ledger, routing_.isReviewed()), Case::recoveryOnly);
        co_return;
    }
    if (allocation.allDesktopFitRestored) co_return;
    // Taken as for the restore's own effects, runs that owe restorations
    // admitted; a lock refused has done nothing on the desktop, so it is no
    // doubt about the fit. Released before the restore takes its own.
    SpaceWriterLock lock;
    lock.acquire(directory, true);
    try {
        co_await allocation.allDesktopFit->restore([this] { return authority_->bounded(); }, AllDesktopVisit::Ownership::tolerant,
                                                   AllDesktopVisit::RestoreLock::heldByCaller, cancellation_);
    } catch (...) {
        session_.awaitingReview = true;
        throw;
    }
    allocation.allDesktopFitRestored = true;
}

void SessionRestore::settleUndispatched() {
    DurableJournal& journal = session_.journal;
    for (const Intent& intent : journal.intents()) {
        if (intent.phase == IntentPhase::prepared) journal.cancelPrepared(intent.id);
    }
    for (const Intent& intent : journal.intents()) {
        if (!intent.compatLease) continue;
        const CompatLease lease = *intent.compatLease;
        session_.adapter.cleanLease(lease, true);
        const auto observed = VTNativeSpaceBridge::compatibility(lease.space);
        NativeSpaceFailure::require(observed.has_value(), Failure::unsupported);
        journal.clearCompatLease(intent.id, lease, *observed);
    }
}

QCoro::Task<void> SessionRestore::end(RestoreContext& context) {
    if (routing_.isReviewed()) {
        co_await endReviewed(context);
    } else if (context.navigationBegun) {
        co_await context.revalidate(authority_->plainValidity());
        if (session_.restoreVisits) {
            RestoreDesktopVisit& navigator = *session_.restoreVisits;
            co_await navigator.select(navigator.returnOrigin(), true, authority_->plainValidity(), cancellation_);
        }
    }
    raiseHold(NavigatorHold::ignored);
}

QCoro::Task<void> SessionRestore::endReviewed(RestoreContext& context) {
    JournalError::require(session_.restoreVisits && routing_.terminalObservation() && context.returnSpace, Case::invalidProof);
    RestoreDesktopVisit& navigator = *session_.restoreVisits;
    std::set<Window> windows;
    for (const FrameIntent& frame : RunHolds::activeFrameIntents(session_.journal)) windows.insert(frame.window);
    for (const Intent& move : RunHolds::activeMoveIntents(session_.journal)) {
        if (!move.reverseOf && move.command.isMove()) windows.insert(move.command.window);
    }
    NativeSpaceFailure::require(authority_->valid(), Failure::cancelled);
    const RawSpaceObservation raw = session_.adapter.rawObservation({});
    authority_->startPhaseBudget(ordinarySpacesOf(raw.spaces, navigator.display()), windows.size());
    auto observed = co_await navigator.observeFrames({windows.begin(), windows.end()}, routing_.beforeEffect(),
                                                     authority_->plainValidity(), cancellation_);
    co_await routing_.terminalObservation()(std::move(observed));
    const bool returned = VTNativeSpaceBridge::currentSpace(navigator.display()) == *context.returnSpace;
    NativeSpaceFailure::require(returned && authority_->valid(), Failure::cancelled);
}

void SessionRestore::raiseHold(NavigatorHold navigator) {
    if (session_.awaitingReview) return;
    DurableJournal& journal = session_.journal;
    std::vector<FrameIntent> frames;
    try {
        frames = RunHolds::activeFrameIntents(journal);
    } catch (...) {
        frames = journal.frameIntents();
    }
    session_.awaitingReview =
        fullscreenNavigationHolds(session_.directory) || anyUnknownIntent(journal.intents()) || anyUnknownUnrestored(frames) ||
        (navigator == NavigatorHold::counted && session_.restoreVisits && session_.restoreVisits->unknown());
}

}  // namespace vantoro
