#include "native/SpacesRuntime/allocation/NativeAllocationMoveGeometry.h"
#include "native/SpacesRuntime/allocation/NativeSpaceAllocation.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/operations/DispatchToken.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "native/SpacesRuntime/adapter/SpaceCompatibility.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;

}  // namespace

// One window onto the desktop of its group: its source desktop is selected
// through the allocation's navigator, the move journaled, marked unknown,
// sent once under a compatibility lease, proven by observation, and its frame
// on the target accepted.
QCoro::Task<void> NativeSpaceAllocation::move(Command command, Snapshot before) {
    co_await closeOwnedMissionControl();
    const Snapshot source = co_await selectSource(command, before);
    planner_->acceptConfirmedSelectionOrder(source, authority_());
    adapter_.verify(command.window);
    const Rect original = adapter_.frame(command.window);
    const platform::Uuid id = journalMove(command, source, original);
    const int32_t token = leaseToken(command, source, id);
    co_await adapter_.move(command.window, command.from, command.to, token, FrameBox::from(original), gate(), {}, cancellation_);
    session_.journal.recordMoveQualification(id, std::nullopt, adapter_.lastMoveResult(), std::nullopt, std::nullopt);
    session_.journal.clearCompatLease(id, CompatLease{command.to, token}, requireSpaceCompatibility(command.to));
    const Snapshot after = co_await proveByObservation(command, source, std::nullopt);
    requireValid(Case::unknown);
    session_.journal.reconcile(id, after, authority_());
    NativeDesktopVisitAdapter visitAdapter(adapter_);
    const Snapshot target =
        co_await NativeAllocationMoveGeometry::accept(id, command.window, command.to, after, visitAdapter,
                                                      *session_.state.allocationVisits, session_.journal, gate(), cancellation_);
    planner_->reconcile(after, authority_(), std::nullopt);
    planner_->acceptConfirmedSelectionOrder(target, authority_());
}

// The display shows the window's desktop, journaled in
// "singleton-allocation-visits.json"; the desktop must read as planned.
QCoro::Task<Snapshot> NativeSpaceAllocation::selectSource(const Command& command, const Snapshot& before) {
    auto& visits = session_.state.allocationVisits;
    if (!visits) {
        visits = std::make_shared<RestoreDesktopVisit>(std::make_shared<NativeDesktopVisitAdapter>(adapter_), session_.directory,
                                                       display_, DesktopVisitJournal::kSingletonVisits, false,
                                                       RunRetirementReceipts::check());
    }
    if (!visitPhaseBegun_) {
        visits->beginPhase(origin_, false, gate(), cancellation_);
        visitPhaseBegun_ = true;
    }
    const Snapshot source = co_await visits->select(command.from, false, gate(), cancellation_);
    NativeSpaceFailure::require(valid() && DesktopSelectionIdentity::unchangedContents(before, source), Case::identityChanged);
    co_return source;
}

// Journaled as prepared with the window's frame, then marked unknown unless
// the gate failed meanwhile (the intent is then settled cancelled: nothing was sent).
platform::Uuid NativeSpaceAllocation::journalMove(const Command& command, const Snapshot& before, const Rect& original) {
    const platform::Uuid id = session_.journal.prepare(command, before, initial_);
    session_.journal.recordMoveQualification(id, original, std::nullopt, std::nullopt, std::nullopt);
    if (!valid()) {
        session_.journal.cancelPrepared(id);
        throw NativeSpaceFailure(Case::cancelled);
    }
    session_.journal.markUnknown(id);
    return id;
}

// The target must carry no tag; the token is one no Space carries, leased in
// the journal before the dispatch so the tag read back can only be this move's.
int32_t NativeSpaceAllocation::leaseToken(const Command& command, const Snapshot& before, const platform::Uuid& id) {
    requireValid(Case::cancelled);
    NativeSpaceFailure::require(requireSpaceCompatibility(command.to) == 0, Case::cancelled);
    adapter_.verify(command.window);
    std::set<int32_t> inUse;
    for (const Space& space : before.spaces) inUse.insert(requireSpaceCompatibility(space.id));
    const int32_t token = DispatchToken::draw(inUse);
    session_.journal.recordCompatLease(id, CompatLease{command.to, token});
    return token;
}

}  // namespace vantoro
