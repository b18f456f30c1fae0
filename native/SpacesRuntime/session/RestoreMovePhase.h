#pragma once

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/session/RestoreContext.h"

namespace vantoro {

// The second phase of a restore: every window move of the run that is
// confirmed and not yet undone goes back, newest first, as a journaled
// reverse move of its own. The display is first taken to the window's
// Space through the restore navigator; the reverse is journaled unknown
// before anything is sent, sent once under a fresh compatibility token, and
// confirmed only by a proof from a new observation; then the window gets
// back the frame it had before the move (NativeMoveGeometryRestore). A
// window its owner has moved since is relinquished and nothing is sent. A
// reverse whose outcome cannot be proven stays unknown and holds the run.
//
// A move passed over because the restore's validity ran out (its deadline
// or the authority's 120 seconds) stays owed for a later restore, and the
// restore ends NativeSpaceFailure::cancelled rather than returning as if
// every window were back.
class RestoreMovePhase {
public:
    static constexpr int kProofAttempts = 20;

    explicit RestoreMovePhase(RestoreContext& context) : context_(context) {}

    QCoro::Task<void> run();

private:
    // One original move; returns having reversed or relinquished it.
    QCoro::Task<void> reverse(Intent original);
    // The navigation phase of this restore, begun before its first visit.
    void beginNavigation(RestoreDesktopVisit& navigator, const Snapshot& before);
    QCoro::Task<Snapshot> prove(const Command& command, const Snapshot& before, const RawSpaceObservation& frozen);
    // The window's frame back after a proven reverse of a move that recorded its frames.
    QCoro::Task<void> restoreGeometry(Intent original, platform::Uuid reverseID, const Snapshot& after, uint32_t display);

    RestoreContext& context_;
};

}  // namespace vantoro
