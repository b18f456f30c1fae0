// The capture start's source overflow baseline: before any display effect,
// which windows of the app in front already reached beyond its display, read
// twice alike under a proof that the original display and app stood still,
// so that later judgments do not count the app's own overflow as damage done
// by the capture. From it the start plans the canvas that preserves the
// source. Nothing here changes a display or a window.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "native/App/activelayout/ActiveCanvasLayoutProbe.h"
#include "native/App/activelayout/CanvasLayoutReadback.h"
#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/canvas/SourceCanvasPlanFailure.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/start/CaptureStartTexts.h"
#include "native/App/capture/startup/CaptureStartupReadiness.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTCurrentSpace.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

namespace Displays = platform::DisplayServices;

constexpr int64_t kBaselineStage = 86;
constexpr std::chrono::milliseconds kBaselinePause{100};

using BaselineSample = CaptureStartupSample<ActiveCanvasLayout, SourceOverflowBaseline>;

[[noreturn]] void identityChanged() { throw SourceOverflowBaseline::Failure(SourceOverflowBaseline::Failure::Case::identity); }

ActiveCanvasLayout sampleLayout(const CaptureStartRun& run, const std::optional<NativeFullscreenSource>& source) {
    return ActiveCanvasLayoutProbe::sample(run.captured, static_cast<double>(run.canvas.width),
                                           static_cast<double>(run.canvas.height), source);
}

// The readability floor a compatibility app's fullscreen source keeps.
constexpr platform::Size kReadabilityFloor{1280, 360};

// The display is the main one and shows no other display.
bool standsAlone(uint32_t display) { return display == Displays::mainDisplayID() && Displays::mirrorsDisplay(display) == 0; }

// Who must be in front of the display for the baseline to hold: the
// fullscreen source as it was first read (or behind the notice found then),
// else the layout's own process.
bool sourceOwnerInFront(const CaptureStartRun& run, const SourceOverflowBaseline::Binding& binding, uint32_t display) {
    if (run.firstSource) {
        return NativeFullscreenCaptureSource::startupNumericMatches(*run.firstSource, display, run.startupPresentation);
    }
    const auto front = platform::FrontmostApplication::current();
    return front && front->pid == binding.pid;
}

// The sample's construction refuses a layout it cannot take as a baseline;
// that refusal ends the read.
QCoro::Task<BaselineSample> baselineSample(SourceOverflowBaseline::Binding binding, ActiveCanvasLayout layout,
                                           platform::Rect viewport) {
    SourceOverflowBaseline baseline(binding, layout, viewport);
    co_return BaselineSample{std::move(layout), std::move(baseline)};
}

}  // namespace

QCoro::Task<void> CaptureController::takeOverflowBaseline(CaptureStartRun& run) {
    setStartFailureStage(kBaselineStage);
    startEvidence_.beginBaselineRead();
    const uint32_t display = run.captured;
    const auto& original = geometry_.originalSource();
    const auto uuid = Displays::uuid(display);
    if (!showsNoDisplay(virtual_.get()) || !original || original->display != display || !geometry_.originalSourceStands() ||
        !standsAlone(display) || !uuid || !Displays::currentMode(display)) {
        identityChanged();
    }
    const platform::Rect viewport = Displays::bounds(display).value_or(platform::Rect{});
    const auto& source = run.firstSource;
    auto first = std::make_shared<std::optional<ActiveCanvasLayout>>(sampleLayout(run, source));
    const auto& layout = **first;
    // A fullscreen source's layout is the source's own, and its window the primary one.
    if (source &&
        (layout.pid != source->window.pid || layout.birth != source->window.processEpoch || layout.space != source->space)) {
        identityChanged();
    }
    const uint32_t primary = source ? source->window.id : layout.window;
    const SourceOverflowBaseline::Binding binding{display,      *uuid,        primary,        layout.pid,
                                                  layout.birth, layout.space, run.generation, run.inputEpoch};

    CaptureStartupReadiness::Callbacks<CaptureStartupOwnerProof, ActiveCanvasLayout, SourceOverflowBaseline> callbacks;
    // Any local input since the start began ends the read, whatever the
    // caller asked of the later stages.
    callbacks.valid = [this, &run] {
        return generation_ == run.generation && run.stillValid() && windows_.interactionRevision() == run.inputEpoch;
    };
    callbacks.proof = [this, &run, binding] { return originalLayoutProof(run, binding); };
    // The first sample is the layout the binding was made from.
    callbacks.sample = [&run, binding, viewport, first] {
        ActiveCanvasLayout layout = *first ? std::move(**first) : sampleLayout(run, run.firstSource);
        first->reset();
        return baselineSample(binding, std::move(layout), viewport);
    };
    callbacks.pause = [] { return platform::Clock::current().pause(kBaselinePause); };
    callbacks.confirmAfterDrain = [&run, display, viewport](const ActiveCanvasLayout& agreed) {
        return CanvasLayoutReadback::matchesStartup(agreed, run.firstSource, display, viewport);
    };
    auto reading = CaptureStartupReadiness::read(std::move(callbacks));
    SourceOverflowBaseline baseline = co_await std::move(reading);
    startEvidence_.recordBaselineTaken(baseline.originalOverflowWindows().size());
    sourceOverflow_.emplace(std::move(baseline));

    // The readiness stage proves this owner still in front.
    if (!source) {
        setStartFailureStage(kBaselineStage);
        startEvidence_.beginRequiredLayout();
        const auto owner = sampleLayout(run, std::nullopt);
        run.layoutOwner = CaptureStartupLayoutOwner{owner.pid, owner.birth, owner.window, owner.space};
    }
    planSourcePreservingCanvas(run);
    // A source that keeps its display is the owner the readiness stage proves.
    if (source && geometry_.keepsOriginalDisplay()) {
        run.layoutOwner =
            CaptureStartupLayoutOwner{source->window.pid, source->window.processEpoch, source->window.id, source->space};
    }
}

CaptureStartupOwnerProof CaptureController::originalLayoutProof(const CaptureStartRun& run,
                                                                const SourceOverflowBaseline::Binding& binding) const {
    if (generation_ != run.generation || !run.stillValid() || windows_.interactionRevision() != run.inputEpoch) {
        throw platform::CancellationError();
    }
    const uint32_t display = binding.physical;
    const bool ownerInFront = sourceOwnerInFront(run, binding, display);
    const auto mode = Displays::currentMode(display);
    const auto uuid = Displays::uuid(display);
    const auto& original = geometry_.originalSource();
    if (!ownerInFront || !original || !standsAlone(display) || !mode || !uuid || mode->modeID != original->modeID ||
        Displays::bounds(display) != std::optional<platform::Rect>(original->bounds) || *uuid != binding.physicalUUID) {
        identityChanged();
    }
    if (NativeSpacesSession::diagnosticProcessEpoch(binding.pid) != binding.birth || VTCurrentSpace(display) != binding.space ||
        !windowOnlyOnSpace(binding.pid, binding.birth, binding.primary, binding.space)) {
        identityChanged();
    }
    CaptureStartupOwnerProof proof;
    proof.target = display;
    proof.physical = display;
    proof.physicalUUID = *uuid;
    proof.targetUUID = *uuid;
    proof.mode = {mode->modeID, mode->pointWidth, mode->pointHeight, mode->pixelWidth, mode->pixelHeight};
    proof.viewport = original->bounds;
    proof.currentSpace = binding.space;
    return proof;
}

bool CaptureController::windowOnlyOnSpace(int32_t pid, uint64_t birth, uint32_t window, uint64_t space) {
    const NativeSpaceAdapter reader(NativeSpacePolicy::disabled, std::nullopt);
    const auto membership = reader.rawObservation({}).validated();
    const auto found = membership.find(Window{window, pid, birth});
    return found != membership.end() && found->second == std::set<uint64_t>{space};
}

void CaptureController::planSourcePreservingCanvas(const CaptureStartRun& run) {
    const auto originalSize = geometry_.originalSourceSize();
    if (!originalSize) throw MacError::message(CaptureStartTexts::originalGeometryUnavailable);
    // A compatibility app in native full screen on a private display keeps
    // a readable canvas; every other source keeps at least its original size.
    const bool readable =
        run.firstSource && run.canvas.wantsVirtual && NativeCapCutCanvasPlan::isCompatibilityApp(run.firstSource->window.pid);
    const platform::Size original = *originalSize;
    const platform::Size requested = run.minimumLogicalSize.value_or(readable ? kReadabilityFloor : original);
    const auto usable = [](double value) { return std::isfinite(value) && value > 0; };
    if (!usable(requested.width) || !usable(requested.height)) {
        throw SourceCanvasPlanFailure(SourceCanvasPlanFailure::Case::invalidGeometry);
    }
    const platform::Size kept{std::max(requested.width, original.width), std::max(requested.height, original.height)};
    const platform::Size floor{std::max(kReadabilityFloor.width, requested.width),
                               std::max(kReadabilityFloor.height, requested.height)};
    auto plan = readable ? SourcePreservingCanvasPlan::makeCapCutReadability(original, floor, run.canvas.width, run.canvas.height,
                                                                             run.canvas.scale)
                         : SourcePreservingCanvasPlan::make(kept, run.canvas.width, run.canvas.height, run.canvas.scale);
    // Only the private display of native desktop mode is made at a planned
    // canvas (the other road adapts to the request and arranges the app on
    // it): elsewhere an adapted plan would describe a display this capture
    // never makes.
    const bool adaptable = run.wantsVirtual && nativeSpacesMode_;
    if (!adaptable && plan.mode == SourcePreservingCanvasPlan::Mode::adapted) return;
    geometry_.planCanvas(std::move(plan));
    if (geometry_.keepsOriginalDisplay() && !showsNoDisplay(virtual_.get())) {
        throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
    }
}

}  // namespace vantoro
