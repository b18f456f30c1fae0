#pragma once

#include <cstdint>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/session/RestoreContext.h"

namespace vantoro {

// The first phase of a restore: every frame the run changed goes back to the
// frame it had before, newest first, one frame intent at a time. A window
// that no longer shows the run's frame is left as its owner put it and only
// marked restored (on a recovered journal the restore refuses instead, since
// another session's frame may be at stake). A frame put back is begun in the
// restore visit journal before its one write and finished only once three
// equal read-backs and a final reading prove it; otherwise the begun restore
// holds the run and is never written again.
class RestoreFramePhase {
public:
    static constexpr int kMaxPolls = 12;

    explicit RestoreFramePhase(RestoreContext& context) : context_(context) {}

    QCoro::Task<void> run();

private:
    // Reviewed routing: one display, its navigator and the preflight of every frame.
    QCoro::Task<void> setUpReviewedRouting();
    uint32_t reviewedDisplay(const std::vector<FrameIntent>& frames, const Snapshot& observed) const;
    QCoro::Task<void> restoreOrRelease(FrameIntent intent);
    // Whether the window still shows the frame this run gave it.
    static bool showsRunFrame(const FrameIntent& intent, const Rect& current);
    QCoro::Task<void> restore(FrameIntent intent, Snapshot there, Rect current);

    RestoreContext& context_;
};

}  // namespace vantoro
