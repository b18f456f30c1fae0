#include "native/SpacesRuntime/recovery/LocalRecoveryChildSettlement.h"

#include <algorithm>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/journal/LocalRecoveryChildProof.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryProgress.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;
using namespace std::chrono_literals;

Command commandOf(const FreshLocalRestoreMove& move) { return Command::move(move.window, move.from, move.to); }

}  // namespace

LocalRecoveryChildSettlement::LocalRecoveryChildSettlement(LocalRecoveryChildRequest request,
                                                           LocalRecoveryValidity::LocalAuthority localAuthority,
                                                           platform::CancellationToken cancellation)
    : request_(std::move(request)),
      validity_(std::move(localAuthority), kBudgetSeconds, cancellation),
      cancellation_(std::move(cancellation)) {
    JournalError::require(LocalRecoveryValidity::isDigest(request_.expectedSourceSHA256) &&
                              LocalRecoveryValidity::isDigest(request_.childSourceSHA256) && request_.run != request_.childRun,
                          Case::invalidProof);
    runDirectory_ = LocalRecoveryValidity::runDirectory(request_.run);
    childDirectory_ = LocalRecoveryValidity::runDirectory(request_.childRun);
}

QCoro::Task<LocalRecoveryChildResult> LocalRecoveryChildSettlement::reconcile() {
    lock_.acquire(childDirectory_, true);
    readRunAndChild(ChildPin::checked);
    co_await observe();
    if (!childCompleted(request_.childSourceSHA256)) proveAndRelinquish();
    const auto completed = LocalRecoveryValidity::digestOf(*child_);
    JournalError::require(completed && childCompleted(*completed) && validity_.valid(), Case::unresolved);
    recordCompleted(*completed);
    co_return childResult(*completed);
}

QCoro::Task<LocalRecoveryChildRetirementResult> LocalRecoveryChildSettlement::retire() {
    lock_.acquire(childDirectory_, true);
    readRunAndChild(ChildPin::notYet);
    LocalRecoveryProgress progress(runDirectory_, request_.selected, request_.expectedSourceSHA256, review_,
                                   JournalOpening::existingOnly);
    if (!progress.alreadyRetired(move_, request_.childRun)) progress.requirePending(move_, request_.childRun);
    co_await observe();
    if (intent_.localRecoveryRetirement) {
        requireRetirementOfThisRequest();
    } else {
        JournalError::require(LocalRecoveryValidity::digestOf(*child_) == request_.childSourceSHA256, Case::invalidProof);
        LocalRecoveryValidity::requirePinned(childDirectory_, request_.childSourceSHA256, Case::invalidProof);
        child_->retireRecoveryChild(request_.childIntent, request_.run, request_.selected, request_.expectedSourceSHA256,
                                    observation_, validity_.initial(), 0, [this] { return validity_.valid(); });
    }
    validity_.require(Case::unresolved);
    const auto retired = LocalRecoveryValidity::digestOf(*child_);
    JournalError::require(retired.has_value(), Case::unresolved);
    progress.retirePending(move_, request_.childRun, request_.childIntent, request_.childSourceSHA256, *retired,
                           RunPaths::root());
    co_return retirementResult(*retired);
}

void LocalRecoveryChildSettlement::readRunAndChild(ChildPin pin) {
    const DurableJournal run(runDirectory_, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
    review_ = LocalRecoveryChildProof::retainedReview(run, request_.selected, request_.expectedSourceSHA256);
    child_.emplace(childDirectory_, JournalOpening::existingOnly, RunRetirementReceipts::check());
    JournalError::require(pin == ChildPin::notYet || LocalRecoveryValidity::digestOf(*child_) == request_.childSourceSHA256,
                          Case::invalidProof);
    const auto intents = child_->intents();
    JournalError::require(intents.size() == 1 && intents.front().id == request_.childIntent, Case::invalidProof);
    intent_ = intents.front();
    const auto& moves = review_.freshMoves;
    const auto found =
        std::find_if(moves.begin(), moves.end(), [&](const auto& move) { return commandOf(move) == intents.front().command; });
    JournalError::require(found != moves.end(), Case::invalidProof);
    move_ = *found;
}

QCoro::Task<void> LocalRecoveryChildSettlement::observe() {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, std::nullopt);
    observation_ = adapter.rawObservation({});
    co_await platform::Clock::current().pause(1ms, cancellation_);
    validity_.require(Case::unresolved);
    LocalRecoveryValidity::requirePinned(runDirectory_, request_.expectedSourceSHA256, Case::unresolved);
    const auto tag = VTNativeSpaceBridge::compatibility(move_.to);
    NativeSpaceFailure::require(tag.has_value(), NativeSpaceFailure::Case::unsupported);
    JournalError::require(*tag == 0, Case::unresolved);
}

bool LocalRecoveryChildSettlement::childCompleted(const std::string& pin) const {
    return LocalRecoveryChildProof::completed(*child_, request_.childIntent, pin, move_);
}

void LocalRecoveryChildSettlement::proveAndRelinquish() {
    validity_.require(Case::invalidProof);
    const Intent& intent = intent_;
    JournalError::require(intent.phase == IntentPhase::effectUnknown || intent.phase == IntentPhase::confirmed,
                          Case::invalidProof);
    const Snapshot readback = LocalRecoveryChildProof::historicalReadback(intent.before, observation_);
    DurableJournal::prove(intent.command, intent.before, readback, std::nullopt);
    validity_.require(Case::unresolved);
    JournalError::require(LocalRecoveryValidity::digestOf(*child_) == request_.childSourceSHA256, Case::unresolved);
    LocalRecoveryValidity::requirePinned(childDirectory_, request_.childSourceSHA256, Case::unresolved);
    if (intent.phase == IntentPhase::effectUnknown) {
        child_->reconcile(request_.childIntent, readback, intent.authority);
    } else {
        JournalError::require(
            intent.after && intent.after->spaces == readback.spaces && intent.after->membership == readback.membership,
            Case::invalidProof);
    }
    child_->relinquishMove(request_.childIntent);
}

void LocalRecoveryChildSettlement::recordCompleted(const std::string& completedSHA256) {
    const LocalRecoveryProgressEntry entry{move_,
                                           request_.childRun,
                                           request_.childIntent,
                                           request_.childSourceSHA256,
                                           completedSHA256,
                                           std::string(LocalRecoveryProgress::kCompletedChild),
                                           std::nullopt};
    LocalRecoveryProgress progress(runDirectory_, request_.selected, request_.expectedSourceSHA256, review_,
                                   JournalOpening::createIfMissing, entry);
    progress.complete(move_, request_.childRun, request_.childIntent, request_.childSourceSHA256, completedSHA256);
}

// A child retired before: its record must be this request's retirement.
void LocalRecoveryChildSettlement::requireRetirementOfThisRequest() const {
    const Intent& intent = intent_;
    const auto& record = *intent.localRecoveryRetirement;
    JournalError::require(intent.phase == IntentPhase::reviewedRelinquished &&
                              record.sourceSHA256 == request_.childSourceSHA256 && record.parentRun == request_.run &&
                              record.parentSelected == request_.selected &&
                              record.parentSourceSHA256 == request_.expectedSourceSHA256,
                          Case::invalidProof);
}

LocalRecoveryChildResult LocalRecoveryChildSettlement::childResult(const std::string& completedSHA256) const {
    const Membership membership = observation_.validated();
    const Snapshot& before = intent_.before;
    LocalRecoveryChildResult result{request_.run,    request_.selected,          request_.childRun, request_.childIntent,
                                    move_.window.id, request_.childSourceSHA256, completedSHA256};
    for (const auto& [window, spaces] : membership) {
        if (!before.membership.contains(window)) result.unownedAdditionalWindowIDs.push_back(window.id);
    }
    std::sort(result.unownedAdditionalWindowIDs.begin(), result.unownedAdditionalWindowIDs.end());
    result.unownedAdditionalWindows = static_cast<int64_t>(result.unownedAdditionalWindowIDs.size());
    result.historicalSpaceOrderChanged = observation_.spaces != before.spaces;
    for (const Space& space : observation_.spaces) result.currentSpaceIDs.push_back(space.id);
    return result;
}

LocalRecoveryChildRetirementResult LocalRecoveryChildSettlement::retirementResult(const std::string& retiredSHA256) const {
    const Membership membership = observation_.validated();
    LocalRecoveryChildRetirementResult result{request_.run,         request_.selected, request_.childRun,
                                              request_.childIntent, move_.window.id,   request_.childSourceSHA256,
                                              retiredSHA256};
    if (const auto found = membership.find(move_.window); found != membership.end()) {
        result.currentMembership.assign(found->second.begin(), found->second.end());
    }
    return result;
}

}  // namespace vantoro
