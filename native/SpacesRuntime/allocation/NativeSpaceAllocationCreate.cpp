#include <algorithm>

#include "native/SpacesRuntime/allocation/NativeSpaceAllocation.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;
using namespace std::chrono_literals;

}  // namespace

// One desktop added through Mission Control's add button: journaled before
// Mission Control is touched, marked unknown just before the one press, and
// confirmed only when an observation shows exactly the new desktop. The
// button is never pressed again, whatever the outcome.
QCoro::Task<void> NativeSpaceAllocation::create(Command command, Snapshot before) {
    if (const auto& reviewed = session_.state.localReviewedDesktopAdmission) {
        // Counted before anything is journaled: a create that fails later still used its authorisation.
        NativeSpaceFailure::require(session_.state.localReviewedCreateArmed < reviewed->authorisedCreates, Case::capacity);
        ++session_.state.localReviewedCreateArmed;
    }
    const std::optional<ProspectiveCreateEvidence> evidence = createEvidence(before);
    if (evidence) {
        // Other work ran during the pause: the evidence must still describe this desktop.
        co_await pause(1ms);
        const bool stillBefore = evidence->before.spaces == before.spaces && evidence->before.membership == before.membership;
        NativeSpaceFailure::require(stillBefore && evidence->controlled == createControlled(before) && valid(),
                                    Case::identityChanged);
    }
    const platform::Uuid id = session_.journal.prepare(command, before, initial_, std::nullopt, evidence);
    const NativeSpaceAddSelection selection = co_await prepareAddButton(id);
    session_.journal.markUnknown(id);
    adapter_.pressAdd(selection, gate(), cancellation_);
    const Snapshot after = co_await proveByObservation(command, before, evidence);
    // The desktop was seen, but the allocation may no longer act on it.
    requireValid(Case::unknown);
    session_.journal.reconcile(id, after, authority_());
    co_await acceptCreateIntoNavigator(id);
    planner_->reconcile(after, authority_(), evidence);
}

std::set<Window> NativeSpaceAllocation::createControlled(const Snapshot& before) const {
    const auto& allocated = session_.state.allocatedWindows;
    const std::set<Window>& admitted = allocated ? *allocated : adapter_.actionableWindows();
    std::set<Window> controlled;
    for (const auto& [window, spaces] : before.membership) {
        if (admitted.contains(window)) controlled.insert(window);
    }
    return controlled;
}

std::optional<ProspectiveCreateEvidence> NativeSpaceAllocation::createEvidence(const Snapshot& before) const {
    if (!session_.prospectiveCreateProvider) return std::nullopt;
    return session_.prospectiveCreateProvider(before, createControlled(before));
}

// Mission Control shown and the display's add button proven, the gate still
// holding; otherwise nothing was pressed and the intent is settled cancelled.
QCoro::Task<NativeSpaceAddSelection> NativeSpaceAllocation::prepareAddButton(platform::Uuid id) {
    std::exception_ptr failure;
    try {
        const bool opened = co_await adapter_.openMissionControl(gate(), {}, cancellation_);
        missionControlOpened_ = missionControlOpened_ || opened;
        NativeSpaceAddSelection selection = co_await adapter_.prepareAdd(display_, gate(), cancellation_);
        requireValid(Case::cancelled);
        co_return selection;
    } catch (...) {
        failure = std::current_exception();
    }
    session_.journal.cancelPrepared(id);
    std::rethrow_exception(failure);
}

// A navigator from an earlier move of this session learns the new desktop; a
// fresh allocation has none yet and keeps Mission Control open for its next create.
QCoro::Task<void> NativeSpaceAllocation::acceptCreateIntoNavigator(const platform::Uuid& id) {
    const auto visits = session_.state.allocationVisits;
    if (!visits) co_return;
    co_await closeOwnedMissionControl();
    const auto intents = session_.journal.intents();
    const auto intent = std::find_if(intents.begin(), intents.end(), [&](const Intent& each) { return each.id == id; });
    JournalError::require(intent != intents.end(), JournalError::Case::invalidProof);
    visits->acceptConfirmedCreate(*intent, session_.journal, gate());
}

QCoro::Task<void> NativeSpaceAllocation::closeOwnedMissionControl() {
    if (!missionControlOpened_) co_return;
    co_await adapter_.closeMissionControlIfOwned(gate());
    missionControlOpened_ = false;
}

}  // namespace vantoro
