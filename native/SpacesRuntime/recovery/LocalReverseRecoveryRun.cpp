#include "native/SpacesRuntime/recovery/LocalReverseRecoveryRun.h"

#include <algorithm>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/journal/LocalRecoveryChildProof.h"
#include "native/SpacesRuntime/ledger/LocalRecoverySpaceBinding.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;
using namespace std::chrono_literals;

constexpr const char* kVisitJournal = "desktop-visits.json";

DurableJournal openExisting(const std::filesystem::path& directory) {
    return DurableJournal(directory, JournalOpening::existingOnly, RunRetirementReceipts::check());
}

// The observation's exact membership of `window`; nothing when it is not observed.
std::optional<std::set<uint64_t>> membershipOf(const Membership& membership, const Window& window) {
    const auto found = membership.find(window);
    return found == membership.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace

LocalReverseRecoveryRun::LocalReverseRecoveryRun(platform::Uuid run, platform::Uuid selected, std::string expectedSourceSHA256,
                                                 LocalRecoveryValidity::LocalAuthority localAuthority,
                                                 platform::CancellationToken cancellation)
    : run_(run),
      selected_(selected),
      expectedSourceSHA256_(std::move(expectedSourceSHA256)),
      validity_(std::move(localAuthority), kBudgetSeconds, cancellation),
      cancellation_(std::move(cancellation)),
      adapter_(NativeSpacePolicy::ownerQualification, std::nullopt) {
    JournalError::require(LocalRecoveryValidity::isDigest(expectedSourceSHA256_), Case::invalidProof);
}

QCoro::Task<LocalReverseRecoveryResult> LocalReverseRecoveryRun::perform() {
    directory_ = LocalRecoveryValidity::runDirectory(run_);
    DurableJournal journal = openExisting(directory_);
    JournalError::require(LocalRecoveryValidity::digestOf(journal) == expectedSourceSHA256_, Case::invalidProof);
    co_await review(journal);
    seedResult();
    const auto reviewed = LocalRecoveryValidity::digestOf(journal);
    JournalError::require(reviewed.has_value(), Case::invalidProof);
    reviewedSourceSHA256_ = *reviewed;
    progress_ =
        std::make_unique<LocalRecoveryProgress>(directory_, selected_, reviewedSourceSHA256_, review_,
                                                reviewedBefore_ ? JournalOpening::existingOnly : JournalOpening::createIfMissing);
    for (const auto& move : review_.freshMoves) co_await restore(move);
    co_return result_;
}

// Under the writer lock (other runs may still owe restorations): the review
// is recorded on the first invocation and re-read from the journal on later ones.
QCoro::Task<void> LocalReverseRecoveryRun::review(DurableJournal& journal) {
    reviewedBefore_ = journal.reviewedTerminal();
    SpaceWriterLock lock;
    lock.acquire(directory_, true);
    const RawSpaceObservation observation = adapter_.rawObservation({});
    co_await platform::Clock::current().pause(1ms, cancellation_);
    NativeSpaceFailure::require(validity_.valid(), NativeSpaceFailure::Case::cancelled);
    const DurableJournal pinned = openExisting(directory_);
    JournalError::require(LocalRecoveryValidity::digestOf(pinned) == expectedSourceSHA256_, Case::invalidProof);
    if (reviewedBefore_) {
        review_ = LocalRecoveryChildProof::retainedReview(pinned, selected_, expectedSourceSHA256_);
    } else {
        review_ = journal.reviewUnknownReverse(selected_, expectedSourceSHA256_, observation, validity_.initial(),
                                               [this] { return validity_.valid(); });
    }
}

void LocalReverseRecoveryRun::seedResult() {
    result_ = LocalReverseRecoveryResult{run_, selected_, {}, {}, {}, {}};
    // The review keeps its skips by window number, so they come out ascending.
    for (const auto& [window, reason] : review_.skipped) {
        result_.skipped.push_back(window);
        result_.skipReasons[std::to_string(window)] = reason;
    }
}

QCoro::Task<void> LocalReverseRecoveryRun::restore(const FreshLocalRestoreMove& move) {
    validity_.require(Case::unresolved);
    LocalRecoveryValidity::requirePinned(directory_, reviewedSourceSHA256_, Case::unresolved);
    // A child whose move refused before journaling anything (or whose
    // invocation stopped before it) issued nothing: it must not hold for good.
    progress_->releaseUndispatched(RunPaths::root());
    progress_->requireReady(RunPaths::root());
    if (const auto decided = progress_->disposition(move)) {
        skip(move, *decided);
        co_return;
    }

    const RawSpaceObservation observation = adapter_.rawObservation({});
    const Membership membership = observation.validated();
    JournalError::require(observation.twoCompletePasses, Case::invalidProof);
    if (membershipOf(membership, move.window) != std::set<uint64_t>{move.from}) {
        const std::string reason = skipReason(move, membership);
        skip(move, reason);
        NativeSpaceFailure::require(validity_.valid(), NativeSpaceFailure::Case::cancelled);
        progress_->recordSkip(move, reason);
        co_return;
    }
    const LocalRecoverySpaceBinding binding(move, review_.observation);
    JournalError::require(binding.matches(move, observation.spaces), Case::invalidProof);
    {
        // No other run may hold state now; the move takes the lock itself.
        SpaceWriterLock lock;
        lock.acquire(directory_, false);
    }
    const std::filesystem::path child = NativeSpaceStorage::newRun();
    NativeSpacesSession session(child, NativeSpacePolicy::ownerQualification);
    const platform::Uuid childRun = *platform::Uuid::parse(child.filename().string());
    result_.newRuns.push_back(childRun);

    const uint32_t display = binding.from.display;
    const uint64_t current = adapter_.currentSpace(display);
    JournalError::require(std::any_of(observation.spaces.begin(), observation.spaces.end(),
                                      [&](const Space& space) { return space.id == current && space.display == display; }),
                          Case::invalidProof);
    const DesktopVisitJournal visits(child, display, current, Snapshot{observation.spaces, membership}, kVisitJournal,
                                     RunRetirementReceipts::check());

    const auto before = LocalRecoveryValidity::digestOf(openExisting(directory_));
    JournalError::require(before.has_value() && validity_.valid(), Case::invalidProof);
    progress_->pending(move, childRun, *before);
    co_await session.moveForLocalRecovery(
        move, binding, [this] { return validity_.moveAuthority(); }, cancellation_);
    const auto [intent, completed] = provenChild(child, move);
    progress_->complete(move, childRun, intent, *before, completed);
    result_.restored.push_back(move.window.id);
}

std::string LocalReverseRecoveryRun::skipReason(const FreshLocalRestoreMove& move, const Membership& membership) {
    if (membershipOf(membership, move.window) == std::set<uint64_t>{move.to}) return "already-original";
    const bool numberObserved =
        std::any_of(membership.begin(), membership.end(), [&](const auto& entry) { return entry.first.id == move.window.id; });
    return numberObserved ? "identity-or-membership-changed" : "identity-absent";
}

void LocalReverseRecoveryRun::skip(const FreshLocalRestoreMove& move, const std::string& reason) {
    result_.skipped.push_back(move.window.id);
    result_.skipReasons[std::to_string(move.window.id)] = reason;
}

std::pair<platform::Uuid, std::string> LocalReverseRecoveryRun::provenChild(const std::filesystem::path& child,
                                                                            const FreshLocalRestoreMove& move) const {
    const DurableJournal journal = openExisting(child);
    const auto intents = journal.intents();
    JournalError::require(!intents.empty(), Case::unresolved);
    const auto pin = LocalRecoveryValidity::digestOf(journal);
    JournalError::require(pin.has_value(), Case::unresolved);
    JournalError::require(LocalRecoveryChildProof::completed(journal, intents.front().id, *pin, move), Case::unresolved);
    return {intents.front().id, *pin};
}

}  // namespace vantoro
