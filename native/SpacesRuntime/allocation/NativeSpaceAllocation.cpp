#include "native/SpacesRuntime/allocation/NativeSpaceAllocation.h"

#include <algorithm>

#include "native/SpacesRuntime/census/NativeDesktopCensusDiscovery.h"
#include "native/SpacesRuntime/display/NativeOwnedStickyCalibration.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/operations/PhaseBudget.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;
using namespace std::chrono_literals;

bool sameContents(const Snapshot& a, const Snapshot& b) { return a.spaces == b.spaces && a.membership == b.membership; }

// Whether the census left its visit journal holding the run; a rule that
// cannot be judged holds.
bool censusHolds(const std::filesystem::path& directory) {
    try {
        return RunHolds::visitNavigationHolds(directory, DesktopVisitJournal::kCensusVisits);
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace

NativeSpaceAllocation::NativeSpaceAllocation(Session session, uint32_t display, AuthorityRead authority,
                                             std::optional<SingletonAllocationRequest> singletons,
                                             platform::CancellationToken cancellation)
    : session_(std::move(session)),
      adapter_(*session_.adapter),
      display_(display),
      authority_(std::move(authority)),
      singletons_(std::move(singletons)),
      cancellation_(std::move(cancellation)) {}

QCoro::Task<void> NativeSpaceAllocation::run() {
    refuseUnlessAdmissible();
    adapter_.requireEffects();
    SessionOperation operation(session_.activity, session_.directory, SessionOperation::WriterLock::siblingsSettled,
                               kAdmissionBudgetSeconds);
    session_.complete = false;
    initial_ = authority_();
    NativeSpaceFailure::require(initial_.leaseValid, Case::cancelled);
    co_await calibrate();
    origin_ = adapter_.currentSpace(display_);
    const Snapshot snapshot = co_await census();
    const Admitted admitted = admitSnapshot(snapshot, operation);
    if (admitted.local.empty()) {
        session_.complete = true;
        co_return;
    }
    plan(admitted);
    co_await pause(1ms);
    requireValid(Case::cancelled);

    std::exception_ptr failure;
    try {
        co_await carryOutPlan();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await recoverFromFailure();
        planner_.reset();
        std::rethrow_exception(failure);
    }
    planner_.reset();
}

// Refusals that change nothing, in this order.
void NativeSpaceAllocation::refuseUnlessAdmissible() const {
    const bool refused = session_.journal.hasOwnedDisplayRecord() || session_.activity.running ||
                         (session_.state.allDesktopFit && !singletons_) || session_.journal.recovered() ||
                         session_.journal.reviewedTerminal() || session_.awaitingReview;
    NativeSpaceFailure::require(!refused, Case::unknown);
}

QCoro::Task<void> NativeSpaceAllocation::calibrate() {
    if (!session_.usesAutomaticStickyQualification) co_return;
    const NativeQualifiedStickyProvider provider =
        co_await NativeOwnedStickyCalibration::prepare(session_.adapter, display_, gate());
    session_.prospectiveCreateProvider = [provider](const Snapshot& before, const std::set<Window>& controlled) {
        return provider.classify(before, controlled);
    };
    requireValid(Case::cancelled);
}

// A full allocation visits every desktop of the display first: a single
// snapshot sees only the windows of the desktop shown.
QCoro::Task<Snapshot> NativeSpaceAllocation::census() {
    if (!singletons_) {
        try {
            co_await NativeDesktopCensusDiscovery::run(adapter_, session_.directory, display_, gate(), cancellation_);
        } catch (...) {
            session_.awaitingReview = censusHolds(session_.directory);
            throw;
        }
    }
    co_return adapter_.snapshot();
}

NativeSpaceAllocation::Admitted NativeSpaceAllocation::admitSnapshot(const Snapshot& snapshot, SessionOperation& operation) {
    for (const Space& space : snapshot.spaces) {
        if (space.display == display_ && space.ordinary) desktops_.insert(space.id);
    }
    NativeSpaceFailure::require(!desktops_.empty(), Case::unsupported);
    adapter_.requireCompleteDesktopCensus(display_);
    if (singletons_) NativeSpaceFailure::require(sameContents(singletons_->expectedBefore, snapshot), Case::identityChanged);
    const auto& admission = adapter_.admissionRaw();
    NativeSpaceFailure::require(admission.has_value(), Case::unsupported);
    admission_ = *admission;
    session_.excludedWindows = adapter_.excludedWindows();

    Admitted admitted{snapshot, {}, {}};
    const auto groups = singletons_ ? admitSingletonWindows(snapshot) : admitFullWindows(snapshot);
    admitted.actionable = singletons_ ? *session_.state.allocatedWindows : adapter_.actionableWindows();
    size_t count = 0;
    for (const auto& [space, windows] : groups) count += windows.size();
    operation.setBudget(PhaseBudget::seconds(desktops_.size(), count));
    session_.actionableWindowCount = static_cast<int64_t>(count);
    admitted.local = localWindows(snapshot, groups);
    return admitted;
}

std::map<uint64_t, std::vector<Window>> NativeSpaceAllocation::admitFullWindows(const Snapshot& snapshot) {
    const std::set<Window>& actionable = adapter_.actionableWindows();
    if (const auto& reviewed = session_.state.localReviewedDesktopAdmission) {
        NativeSpaceFailure::require(
            DesktopSelectionIdentity::unchangedContents(snapshot, reviewed->snapshot) && actionable == reviewed->windows,
            Case::identityChanged);
        requireReviewedFrames(actionable);
    }
    auto groups = NativeSpaceAllocationPreflight::windows(snapshot, actionable, display_);
    std::set<Window> allocated;
    for (const auto& [space, windows] : groups) allocated.insert(windows.begin(), windows.end());
    session_.state.allocatedWindows = std::move(allocated);
    return groups;
}

// Each window the full allocation admitted must still be alone on one of the display's desktops.
std::map<uint64_t, std::vector<Window>> NativeSpaceAllocation::admitSingletonWindows(const Snapshot& snapshot) const {
    const auto& allocated = session_.state.allocatedWindows;
    NativeSpaceFailure::require(allocated.has_value(), Case::identityChanged);
    for (const Window& window : *allocated) {
        const auto found = snapshot.membership.find(window);
        NativeSpaceFailure::require(
            found != snapshot.membership.end() && found->second.size() == 1 && desktops_.contains(*found->second.begin()),
            Case::identityChanged);
    }
    return NativeSpaceAllocationPreflight::windows(snapshot, *allocated, display_);
}

void NativeSpaceAllocation::requireReviewedFrames(const std::set<Window>& actionable) const {
    const auto& frames = session_.state.localReviewedFrames;
    if (!frames) return;
    std::set<Window> reviewed;
    for (const auto& [window, frame] : *frames) reviewed.insert(window);
    JournalError::require(reviewed == actionable, JournalError::Case::invalidProof);
    for (const auto& [window, frame] : *frames)
        NativeSpaceFailure::require(frame.matches(adapter_.frame(window)), Case::identityChanged);
}

// Full: on each desktop the two lowest-numbered windows stay and the rest move.
// Singleton: the listed windows, each to a desktop of its own.
std::vector<Window> NativeSpaceAllocation::localWindows(const Snapshot& snapshot,
                                                        const std::map<uint64_t, std::vector<Window>>& groups) const {
    const auto byNumber = [](const Window& a, const Window& b) { return a.id < b.id; };
    std::vector<Window> local;
    if (singletons_) {
        const auto& listed = singletons_->windows;
        const auto& allocated = *session_.state.allocatedWindows;
        NativeSpaceFailure::require(!listed.empty() && listed.size() <= kMaxSingletons, Case::identityChanged);
        for (const Window& window : listed) {
            const auto found = snapshot.membership.find(window);
            NativeSpaceFailure::require(
                allocated.contains(window) && found != snapshot.membership.end() && found->second.size() == 1,
                Case::identityChanged);
        }
        local.assign(listed.begin(), listed.end());
        std::sort(local.begin(), local.end(), byNumber);
        return local;
    }
    for (const auto& [space, windows] : groups) {
        std::vector<Window> sorted = windows;
        std::sort(sorted.begin(), sorted.end(), byNumber);
        if (sorted.size() > 2) local.insert(local.end(), sorted.begin() + 2, sorted.end());
    }
    return local;
}

void NativeSpaceAllocation::plan(const Admitted& admitted) {
    planner_.emplace(admitted.snapshot, admitted.local, display_, initial_, admitted.actionable, singletons_ ? 1 : 2);
    const auto& reviewed = session_.state.localReviewedDesktopAdmission;
    NativeSpaceFailure::require(!(reviewed && planner_->requiresCreateAtAdmission() &&
                                  session_.state.localReviewedCreateArmed >= reviewed->authorisedCreates),
                                Case::capacity);
    std::set<Window> controlled;
    for (const auto& [window, spaces] : admitted.snapshot.membership) {
        if (session_.state.allocatedWindows->contains(window)) controlled.insert(window);
    }
    NativeSpaceAllocationPreflight::requireCreateCapability(*planner_, admitted.snapshot, controlled,
                                                            session_.prospectiveCreateProvider);
}

QCoro::Task<void> NativeSpaceAllocation::carryOutPlan() {
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        requireValid(Case::cancelled);
        const Snapshot snapshot = observe();
        const std::optional<Command> command = planner_->next(snapshot, authority_());
        if (!command) {
            session_.complete = true;
            co_await finishNormally();
            co_return;
        }
        if (command->isCreate()) {
            co_await create(*command, snapshot);
        } else {
            co_await move(*command, snapshot);
        }
    }
    // The plan needed more commands than any admitted plan can.
    throw NativeSpaceFailure(Case::capacity);
}

QCoro::Task<void> NativeSpaceAllocation::finishNormally() {
    co_await closeOwnedMissionControl();
    const auto& visits = session_.state.allocationVisits;
    if (visitPhaseBegun_ && visits) co_await visits->select(visits->returnOrigin(), true, gate(), cancellation_);
}

QCoro::Task<void> NativeSpaceAllocation::recoverFromFailure() {
    if (missionControlOpened_) {
        try {
            co_await adapter_.closeMissionControlIfOwned(gate());
        } catch (const std::exception&) {
            // the failure that brought us here is the one reported
        }
    }
    const auto visits = session_.state.allocationVisits;
    if (visitPhaseBegun_ && visits && !visits->unknown() && !anyEffectUnknown() && valid()) {
        try {
            co_await visits->select(visits->returnOrigin(), true, gate(), cancellation_);
        } catch (const std::exception&) {
            // as above: the return is only attempted
        }
    }
    session_.awaitingReview = anyEffectUnknown() || (visits && visits->unknown());
}

QCoro::Task<Snapshot> NativeSpaceAllocation::proveByObservation(Command command, Snapshot before,
                                                                std::optional<ProspectiveCreateEvidence> evidence) {
    for (int attempt = 0; attempt < kProofAttempts; ++attempt) {
        requireValid(Case::cancelled);
        const Snapshot after = observe();
        try {
            DurableJournal::prove(command, before, after, evidence);
            co_return after;
        } catch (const std::exception&) {
            // not there yet: only the observation is repeated, never the effect
        }
        co_await pause(100ms);
    }
    throw NativeSpaceFailure(Case::unknown);
}

Snapshot NativeSpaceAllocation::observe() const { return adapter_.rawObservation({}).snapshot(admission_); }

bool NativeSpaceAllocation::valid() const { return session_.activity.allows(initial_, authority_, cancellation_); }

std::function<bool()> NativeSpaceAllocation::gate() const {
    return [this] { return valid(); };
}

void NativeSpaceAllocation::requireValid(Case refusal) const { NativeSpaceFailure::require(valid(), refusal); }

bool NativeSpaceAllocation::anyEffectUnknown() const {
    const auto intents = session_.journal.intents();
    return std::any_of(intents.begin(), intents.end(),
                       [](const Intent& intent) { return intent.phase == IntentPhase::effectUnknown; });
}

QCoro::Task<void> NativeSpaceAllocation::pause(std::chrono::milliseconds duration) {
    co_await platform::Clock::current().pause(duration, cancellation_);
}

}  // namespace vantoro
