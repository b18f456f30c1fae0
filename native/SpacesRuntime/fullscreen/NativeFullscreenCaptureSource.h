#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenReadinessProof.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenStartupPresentation.h"
#include "native/SpacesRuntime/fullscreen/NativeTransientFullscreenOwner.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenCleanupNavigation.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/types/AXUIElement.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// Proves which native-fullscreen window, of which process, on which Space, a
// display shows, and reads that window again later. Every operation is one
// pass bounded by its own deadline on the platform clock; nothing is retried.
// A read that cannot be taken or completed throws
// NativeFullscreenSourceFailure `unavailable`, one that succeeds but
// contradicts the expected window, process, Space or route throws `changed`.
// Main thread only: the checks record into the process-wide
// NativeFullscreenResolverDiagnostic.
class NativeFullscreenCaptureSource final {
public:
    NativeFullscreenCaptureSource() = delete;

    // Every accessibility element is given this time-out before it is asked anything.
    static constexpr double kMessagingTimeoutSeconds = 0.15;
    // Bounds a scan of an app's accessibility windows and a notice proof.
    static constexpr double kScanSeconds = 3.0;
    // Bounds both samples of the numeric identity proof together.
    static constexpr double kNumericSeconds = 1.0;
    static constexpr size_t kMaximumAXWindows = 512;
    static constexpr size_t kMaximumRows = 8192;

    // ---- Resolution before adaptation

    // The source the display shows, or nothing when its current Space is an
    // ordinary desktop (then nothing else is read).
    static std::optional<NativeFullscreenSource> captureBeforeAdapt(uint32_t display);

    // ---- Raw reads

    // The app's accessibility windows, in the app's order (at most 512).
    static std::vector<platform::AXUIElement> windows(int32_t pid);
    // The one accessibility window of `pid` that stands for `windowNumber`.
    static platform::AXUIElement exactAX(int32_t pid, uint32_t windowNumber);
    // The element's "AXFullScreen"; false is an answer, not a failure.
    static bool isFullscreen(const platform::AXUIElement& element);
    // The on-screen window list without desktop elements: at most 8,192
    // rows, each with its own window number.
    static nlohmann::json onscreen();
    // The bounds of a source window that need not be on screen.
    static Rect exactOffscreenRead(const NativeFullscreenSource& source);
    // The bounds of a source window on screen while `foregroundMatches`
    // holds before and after the read.
    static Rect exactBoundRead(const NativeFullscreenSource& source, const std::function<bool()>& foregroundMatches);
    // exactBoundRead with the source's own process in front.
    static Rect exactRead(const NativeFullscreenSource& source);

    // ---- System notices in front of a fullscreen Space

    // The notification presenter in front, read twice; nothing when it is
    // not in front, is this process or its identity cannot be read.
    static std::optional<NativeTransientFullscreenOwner::Notice> noticeIdentity();
    // One reading of the display behind the notice, before `deadline` (system
    // uptime in seconds). A cancelled `cancellation` is `unavailable`.
    static NativeTransientFullscreenOwner::Sample noticeSample(uint32_t display, double deadline,
                                                               const platform::CancellationToken& cancellation = {});
    // The source behind the notice, proven within 3 seconds.
    static NativeFullscreenStartupPresentation currentNoticePresentation(uint32_t display,
                                                                         const platform::CancellationToken& cancellation = {});

    // ---- Numeric identity

    // Whether the two samples' frames must be equal.
    enum class FrameStability { any, stable };
    // Who else may share the source's Space: nobody, or windows of the
    // source's own process (a display-only cleanup).
    enum class SpaceSharing { sourceAlone, ownProcess };

    // The source's frame from two samples of the window server's numbers,
    // without asking the app anything, within 1 second.
    static FrameBox numericSourceFrame(const NativeFullscreenSource& source, const Snapshot& snapshot, FrameStability stability,
                                       SpaceSharing sharing);
    // The identity of a source retained in a journal: a stable frame, the
    // source alone on its Space.
    static FrameBox retainedNavigationIdentity(const NativeFullscreenSource& source, const Snapshot& snapshot);
    // exactOffscreenRead of a retained source.
    static Rect retainedFullscreenFrame(const NativeFullscreenSource& source);

    // ---- Startup readiness after adaptation

    // The displays of an adapted capture: `managed` carries the mirrored
    // Spaces (the route must resolve to it), `captured` gives the viewport.
    struct AdaptedDisplays {
        uint32_t physical = 0;
        uint32_t virtualDisplay = 0;
        uint32_t captured = 0;
        uint32_t managed = 0;
    };

    // The source is still the one resolved, shown on the managed display,
    // proven by numbers (or behind the notice of `presentation`) before and
    // after a snapshot of the Spaces. Compare proofs with sameReadiness().
    static NativeFullscreenReadinessProof startupReadinessProof(
        const NativeFullscreenSource& source, const AdaptedDisplays& displays,
        const std::optional<NativeFullscreenStartupPresentation>& presentation);
    // startupReadinessProof with the source's own process in front and the
    // source alone on its Space.
    static NativeFullscreenReadinessProof readinessProof(const NativeFullscreenSource& source, const AdaptedDisplays& displays);
    // Whether the display still shows the source (or the same notice sample
    // in front of it); errors of the reads are thrown, mismatches answer false.
    static bool startupNumericMatches(const NativeFullscreenSource& source, uint32_t display,
                                      const std::optional<NativeFullscreenStartupPresentation>& presentation);
    // The notice in front of the source, or nothing when the source itself
    // is in front; `changed` when something else is.
    static std::optional<NativeFullscreenStartupPresentation> startupPresentation(const NativeFullscreenSource& source,
                                                                                  uint32_t display);
    // Resolution gives exactly this source.
    static bool startupSourceMatches(const NativeFullscreenSource& source, uint32_t display);
    // The source and its display once more, just before adaptation.
    static NativeFullscreenObservation observeBeforeAdapt(const NativeFullscreenSource& source, uint32_t display);
    // The source and the captured display right after adaptation.
    static NativeFullscreenObservation observeStartup(const NativeFullscreenSource& source, const AdaptedDisplays& displays);
    // The source on screen and the captured display during the capture.
    static NativeFullscreenObservation observe(const NativeFullscreenSource& source, const AdaptedDisplays& displays);

    // ---- Cleanup navigation

    // Where the display carrying the mirrored pair's Spaces stands and who is
    // in front; returnsOriginalSource when that is the source's Space and process.
    static NativeFullscreenCleanupNavigation captureCleanupNavigation(const NativeFullscreenSource& source, uint32_t physical,
                                                                      uint32_t virtualDisplay);
    // `changed` unless the display-only navigation is still exactly where the
    // physical display stands.
    static void checkDisplayOnlyNavigation(const NativeFullscreenSource& source,
                                           const NativeFullscreenCleanupNavigation& navigation, uint32_t physical,
                                           uint32_t virtualDisplay);
    // The private display, the cleanup surface, holds no window and no
    // fullscreen Space, and nothing on screen over it lives elsewhere.
    static void requireUnoccupiedCleanupSurface(const NativeFullscreenSource& source,
                                                const NativeFullscreenCleanupNavigation& navigation, uint32_t physical,
                                                uint32_t virtualDisplay);
    // The navigation once the source left full screen at the normalize stage
    // and its Space vanished.
    static NativeFullscreenCleanupNavigation normalizedSourceLossNavigation(const NativeFullscreenSource& source,
                                                                            uint32_t physical, uint32_t virtualDisplay);
    // The source window's frame, by numbers, while the cleanup is display-only.
    static Rect displayOnlyCleanupFrame(const NativeFullscreenSource& source,
                                        const NativeFullscreenCleanupNavigation& navigation);
    // The display alone, once the source's Space vanished.
    static NativeFullscreenObservation vanishedSourceDisplayObservation(const NativeFullscreenSource& source,
                                                                        const NativeFullscreenCleanupNavigation& navigation,
                                                                        uint32_t display);

    // ---- Cleanup observation

    // Whether the source is still to be returned to its own Space: then any
    // ordinary app may be in front and the navigation must name the source.
    enum class SourceReturn { none, pending };
    // The stage of the teardown after the mirror was split: the private
    // display still online, or released.
    enum class TeardownStage { split, released };
    // Whether the physical display still mirrors the private one.
    enum class MirrorState { mirrored, split };

    // Phase 1: the physical display still mirrors the private one.
    static NativeFullscreenObservation observeMirroredCleanup(const NativeFullscreenSource& source, uint32_t physical,
                                                              uint32_t virtualDisplay,
                                                              const NativeFullscreenCleanupNavigation& navigation,
                                                              SourceReturn sourceReturn);
    // Phases 2 and 3: no display mirrors any more.
    static NativeFullscreenObservation observeTeardown(const NativeFullscreenSource& source, uint32_t physical,
                                                       uint32_t virtualDisplay, TeardownStage stage,
                                                       const std::optional<NativeFullscreenCleanupNavigation>& navigation,
                                                       SourceReturn sourceReturn);
    // The source proven by numbers alone while its return is pending.
    static NativeFullscreenObservation pendingCleanupNumericObservation(const NativeFullscreenSource& source,
                                                                        uint32_t physical, uint32_t virtualDisplay,
                                                                        const NativeFullscreenCleanupNavigation& navigation,
                                                                        MirrorState mirror);
};

}  // namespace vantoro
