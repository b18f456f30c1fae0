#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capture/fullscreen/OriginalSourceDisplay.h"
#include "platform/types/Size.h"

namespace vantoro {

// What a capture streams and what it was planned from: the geometry the
// viewer receives as "captureGeometry" inside each "display-ready" status
// message. Its parts live as long as what they describe. The source's
// original display is recorded by a start that finds no private display and
// kept, with the canvas planned from it, while a private display is kept
// (a kept display, a park), since giving that display back needs it; the
// cleanup's end (completed, or ended by CapCut) forgets both once no private
// display is left. The displayed display is the running stream's, from the
// stream start to the stop's cleanup. The scale, the source's and the
// encoded sizes and the layout evidence are the last capture's, each
// replaced as the next capture reaches it. Main thread only.
class CaptureGeometry {
public:
    // Aspects closer than this count as the same.
    static constexpr double kAspectTolerance = 0.01;

    // A size in pixels.
    struct Pixels {
        int64_t width = 0;
        int64_t height = 0;
    };

    // The source's original display, as a start read it before changing anything.
    void recordOriginalSource(OriginalSourceDisplay original) { originalSource_ = original; }
    const std::optional<OriginalSourceDisplay>& originalSource() const { return originalSource_; }
    // The source display's logical size before the capture changed anything.
    std::optional<platform::Size> originalSourceSize() const;
    // The original display is recorded and still has its recorded mode and bounds.
    bool originalSourceStands() const { return originalSource_ && originalSource_->matchesLive(); }

    // A start plans the canvas afresh; without a plan the viewer's request stands.
    void dropCanvasPlan() { canvasPlan_.reset(); }
    void planCanvas(SourcePreservingCanvasPlan plan) { canvasPlan_ = std::move(plan); }
    const std::optional<SourcePreservingCanvasPlan>& canvasPlan() const { return canvasPlan_; }
    // The plan keeps the source on its original display.
    bool keepsOriginalDisplay() const;

    // No private display is left to give back: the original display and the
    // canvas planned from it are forgotten, and the next capture plans afresh.
    void forgetSource();

    // The scale the capture's display was adapted or found at.
    void captureAtScale(int64_t scale) { desktopScale_ = scale; }
    int64_t desktopScale() const { return desktopScale_; }

    // The stream starts on `display`, capturing its `source` and encoding it at `encoded`.
    void showStream(uint32_t display, Pixels source, Pixels encoded);
    // The stop's cleanup: the capture shows no display any more.
    void leaveDisplay() { display_ = 0; }
    // The display the stream shows; 0 before a stream starts and after its stop.
    uint32_t display() const { return display_; }
    // The size of the source the last stream showed, and of its encoded video.
    const Pixels& source() const { return source_; }
    const Pixels& encoded() const { return encoded_; }

    // The canvas monitor's last layout evidence of the app in front.
    void noteCanvasEvidence(nlohmann::json evidence) { activeCanvasEvidence_ = std::move(evidence); }
    const nlohmann::json& activeCanvasEvidence() const { return activeCanvasEvidence_; }

    // The 13 keys of the report; the logical size is the bounds of the
    // displayed display in points (0 for none or one that is not online).
    nlohmann::ordered_json metadata() const;

private:
    std::optional<OriginalSourceDisplay> originalSource_;
    std::optional<SourcePreservingCanvasPlan> canvasPlan_;
    int64_t desktopScale_ = 1;
    uint32_t display_ = 0;
    Pixels source_;
    Pixels encoded_;
    nlohmann::json activeCanvasEvidence_ = nlohmann::json::object();
};

}  // namespace vantoro
