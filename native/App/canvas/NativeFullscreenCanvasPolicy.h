#pragma once

#include <cstdint>
#include <functional>
#include <variant>

#include <QCoro/QCoroTask>

#include "native/App/canvas/NativeFullscreenCanvas.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// Whether an app's native full-screen window lies inside the display that
// shows it, and the bounded loop that grows the canvas of a capture until it
// does. An app redraws its full-screen window after every display change, and
// some keep part of it past the new edges; the loop watches the window settle
// on each canvas and grows the canvas at most twice, each time by at most half
// again, never past the canvas limits or half again the display's own area.
struct NativeFullscreenCanvasPolicy {
    NativeFullscreenCanvasPolicy() = delete;

    static constexpr const char* kNoFit =
        "The fullscreen app does not fit this display. Remote video has not started. Choose Mac proportions.";

    static constexpr int kMaximumPauses = 11;
    static constexpr int kMaximumGrowths = 2;
    static constexpr int kMaximumAdaptations = 3;
    static constexpr double kMaximumGrowth = 1.5;
    static constexpr double kOverflowMargin = 8;
    static constexpr double kViewportTolerance = 1;

    // The caller's test that the capture start is still current.
    using Valid = std::function<bool()>;
    // A fresh observation of the source and its display.
    using Observe = std::function<QCoro::Task<NativeFullscreenObservation>()>;
    // Adapts the display to a canvas (pixel width, height, scale) and answers
    // the backing scale the display has afterwards.
    using Adapt = std::function<QCoro::Task<int64_t>(int64_t width, int64_t height, int64_t scale)>;
    // The wait between two observations (the capture start waits 100 ms).
    using Pause = std::function<QCoro::Task<void>()>;

    // The canvas already applied when the loop starts: the display's own size
    // and scale (nothing was planned), a canvas of the owned-fullscreen probe,
    // or the canvas of a source-preserving plan.
    struct DisplaySize {};
    struct Planned {
        SourcePreservingCanvasPlan plan;
        NativeFullscreenCanvas canvas;
    };
    using Applied = std::variant<DisplaySize, NativeFullscreenCanvas, Planned>;

    // The frame lies entirely inside the viewport, edges included; neither may
    // be the null or the infinite rectangle, hold a number that is not finite
    // or have a side that is not above 0.
    static bool fullyVisible(const NativeFullscreenObservation& observation);

    // Watches `source` settle (three equal observations in a row within 11
    // pauses on one canvas) and returns the canvas on which it lies inside its
    // viewport. A window that spills right or down is grown for (a scale-2
    // canvas first re-applied at scale 1), at most twice; `width`, `height`
    // and `scale` are the display's logical size and scale before the capture.
    // Throws MacError::message(kNoFit) when the window cannot be made to fit or
    // a canvas or reading is unusable, NativeFullscreenSourceFailure::changed
    // when another window or Space is observed, platform::CancellationError
    // when `token` is cancelled or `valid` fails (tested before and after every
    // observation and adaptation); the errors of the plan's validation and of
    // the closures pass through.
    static QCoro::Task<NativeFullscreenCanvas> fit(NativeFullscreenSource source, int64_t width, int64_t height, int64_t scale,
                                                   Applied applied, Valid valid, Observe observe, Adapt adapt, Pause pause,
                                                   platform::CancellationToken token = {});
};

}  // namespace vantoro
