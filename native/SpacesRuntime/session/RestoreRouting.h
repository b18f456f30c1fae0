#pragma once

#include <functional>
#include <map>
#include <utility>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// How a restore reaches the frames it puts back, and what its caller checks.
// Direct routing writes each frame where its window is and may run a check
// of the caller's before each effect. Reviewed routing goes through the
// journaled navigator Space by Space: it preflights every frame before the
// first write and ends with an observation of the restored windows that the
// caller must accept, so it always has both the check and that observation.
class RestoreRouting {
public:
    // The caller's own check before each restore effect; a throw ends the restore.
    using BeforeEffect = std::function<void()>;
    using ObservedFrames = std::pair<Snapshot, std::map<Window, FrameBox>>;
    using TerminalObservation = std::function<QCoro::Task<void>(ObservedFrames)>;

    static RestoreRouting direct(BeforeEffect beforeEffect = {});
    static RestoreRouting reviewed(BeforeEffect beforeEffect, TerminalObservation terminalObservation);

    bool isReviewed() const { return reviewed_; }
    const BeforeEffect& beforeEffect() const { return beforeEffect_; }
    const TerminalObservation& terminalObservation() const { return terminalObservation_; }

private:
    RestoreRouting(bool reviewed, BeforeEffect beforeEffect, TerminalObservation terminalObservation);

    bool reviewed_;
    BeforeEffect beforeEffect_;
    TerminalObservation terminalObservation_;
};

}  // namespace vantoro
