#include "native/SpacesRuntime/allocation/NativeAllocationMoveGeometry.h"

#include <algorithm>
#include <chrono>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/visits/DesktopVisitAdapter.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeAllocationMoveGeometry {
namespace {

using Case = NativeSpaceFailure::Case;

bool sameContents(const Snapshot& a, const Snapshot& b) { return a.spaces == b.spaces && a.membership == b.membership; }

// The journal holds exactly the confirmed move the caller claims, proven by `after`.
void requireConfirmedMove(const DurableJournal& journal, const platform::Uuid& id, const Window& window, uint64_t target,
                          const Snapshot& after, uint32_t display, const std::function<bool()>& valid) {
    const auto intents = journal.intents();
    const auto intent = std::find_if(intents.begin(), intents.end(), [&](const Intent& each) { return each.id == id; });
    const auto membership = after.membership.find(window);
    const bool targetIsDesktop = std::any_of(after.spaces.begin(), after.spaces.end(), [&](const Space& space) {
        return space.id == target && space.ordinary && space.display == display;
    });
    JournalError::require(intent != intents.end() && intent->phase == IntentPhase::confirmed && intent->after &&
                              sameContents(*intent->after, after) && intent->command.isMove() &&
                              intent->command.window == window && intent->command.to == target &&
                              membership != after.membership.end() && membership->second == std::set<uint64_t>{target} &&
                              targetIsDesktop && valid(),
                          JournalError::Case::invalidProof);
}

}  // namespace

QCoro::Task<Snapshot> accept(platform::Uuid id, Window window, uint64_t target, Snapshot after, DesktopVisitAdapter& adapter,
                             RestoreDesktopVisit& navigation, DurableJournal& journal, std::function<bool()> valid,
                             platform::CancellationToken cancellation) {
    requireConfirmedMove(journal, id, window, target, after, navigation.display(), valid);
    const Snapshot there = co_await navigation.select(target, false, valid, cancellation);
    NativeSpaceFailure::require(valid() && DesktopSelectionIdentity::unchangedContents(after, there), Case::identityChanged);
    const Rect frame = adapter.frame(window);
    NativeSpaceFailure::require(valid(), Case::cancelled);
    const Snapshot again = adapter.snapshot();
    NativeSpaceFailure::require(sameContents(again, there), Case::cancelled);
    // Whatever ran meanwhile had its chance to change the desktop before the frame is kept.
    co_await platform::Clock::current().pause(std::chrono::milliseconds(1), cancellation);
    NativeSpaceFailure::require(valid(), Case::cancelled);
    journal.recordMoveQualification(id, std::nullopt, std::nullopt, std::nullopt, frame);
    co_return there;
}

}  // namespace vantoro::NativeAllocationMoveGeometry
