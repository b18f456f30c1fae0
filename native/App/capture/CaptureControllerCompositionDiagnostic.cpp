// The capture probe's local composition diagnostic: the bridge between the
// running capture and the composition probe, which may only look while the
// capture is the one admitted and the bound source stays fully visible.
#include "native/App/canvas/NativeFullscreenCanvasPolicy.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/MatchedCaptureProbe.h"
#include "native/App/diagnostics/NativeFullscreenCompositionProbe.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/SystemVersion.h"

namespace vantoro {
namespace {

using Failure = NativeFullscreenSourceFailure;

[[noreturn]] void unavailable() { throw Failure(Failure::Case::unavailable); }

// What the diagnostic was admitted for; anything else later is another capture.
struct AdmittedCapture {
    int64_t generation = 0;
    uint64_t interaction = 0;
    std::shared_ptr<CaptureController::Stream> stream;
    std::shared_ptr<VTDesktopAdapter> adapter;
    std::shared_ptr<MatchedCaptureProbe> recorder;
    NativeFullscreenSource source;
    NativeFullscreenCaptureSource::AdaptedDisplays displays;
};

}  // namespace

QCoro::Task<void> CaptureController::captureLocalCapcutCompositionDiagnostic(platform::CancellationToken token) {
    if (!platform::SystemVersion::atLeast({14, 2, 0})) {
        throw MacError::message(
            "The local composition diagnostic requires macOS14.2 or later. No diagnostic screenshot was requested.");
    }
    auto admittedStream = streamSlot_.current();
    auto recorder = streamSlot_.matchedProbe();
    const auto configuration = this->configuration();
    if (!localOwnedFullscreenProbe || !fullscreenSource_.original() || !virtual_ || !admittedStream || !configuration ||
        !recorder) {
        unavailable();
    }
    const Window bound = localOwnedFullscreenProbe->window;
    NativeFullscreenCompositionProbe::admitted(processArguments_, bound.pid, bound.id, bound.processEpoch);
    const NativeFullscreenSource& original = fullscreenSource_.original()->source;
    if (!(original.window == bound) || original.space != NativeFullscreenCompositionProbe::pinnedSource().space) {
        FullscreenReadValues::changed();
    }
    const AdmittedCapture admitted{
        generation_,
        windows_.interactionRevision(),
        std::move(admittedStream),
        virtual_,
        std::move(recorder),
        original,
        {virtual_->physicalDisplayID(), virtual_->displayID(), virtual_->displayID(), nativeManagedDisplay_}};
    // What every check proves first: still the admitted capture (not
    // cancelled; the same generation, stream, adapter, interaction count and
    // recorder), then the source read afresh and still fully visible.
    const auto stillAdmitted = [this, token, admitted]() -> NativeFullscreenObservation {
        if (token.isCancelled() || generation_ != admitted.generation || streamSlot_.current() != admitted.stream ||
            virtual_ != admitted.adapter || windows_.interactionRevision() != admitted.interaction ||
            streamSlot_.matchedProbe() != admitted.recorder) {
            FullscreenReadValues::changed();
        }
        const auto observation = NativeFullscreenCaptureSource::observe(admitted.source, admitted.displays);
        if (!NativeFullscreenCanvasPolicy::fullyVisible(observation)) FullscreenReadValues::changed();
        return observation;
    };
    auto validate = [stillAdmitted]() {
        const auto observation = stillAdmitted();
        return std::pair{observation.frame, observation.viewport};
    };
    auto write = [stillAdmitted, recorder = admitted.recorder](std::string_view bytes, const std::string& name) {
        stillAdmitted();
        recorder->storeCompositionArtifact(bytes, name);
    };
    auto running = NativeFullscreenCompositionProbe::run(admitted.displays.physical, admitted.displays.virtualDisplay,
                                                         *configuration, std::move(validate), std::move(write));
    co_await std::move(running);
}

}  // namespace vantoro
