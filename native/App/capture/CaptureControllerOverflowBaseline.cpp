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
#include "native/App/canvas/SourceCanvasPlanFailure.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/CaptureStartTexts.h"
#include "native/App/capture/CaptureStartupReadiness.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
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

ActiveCanvasLayout sampleLayout(const CaptureStartRun& run) {
    return ActiveCanvasLayoutProbe::sample(run.captured, static_cast<double>(run.canvas.width),
                                           static_cast<double>(run.canvas.height), std::nullopt);
}

// The display is the main one and shows no other display.
bool standsAlone(uint32_t display) { return display == Displays::mainDisplayID() && Displays::mirrorsDisplay(display) == 0; }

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
    startupNumeric_ = {{"baselinePhase", 1}};
    const uint32_t display = run.captured;
    const auto& original = geometry_.originalSource;
    const auto uuid = Displays::uuid(display);
    if (!showsNoDisplay(virtual_.get()) || !original || original->display != display || !originalSourceGeometryMatches() ||
        !standsAlone(display) || !uuid || !Displays::currentMode(display)) {
        identityChanged();
    }
    const platform::Rect viewport = Displays::bounds(display).value_or(platform::Rect{});
    auto first = std::make_shared<std::optional<ActiveCanvasLayout>>(sampleLayout(run));
    const auto& layout = **first;
    const SourceOverflowBaseline::Binding binding{display,      *uuid,        layout.window,  layout.pid,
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
        ActiveCanvasLayout layout = *first ? std::move(**first) : sampleLayout(run);
        first->reset();
        return baselineSample(binding, std::move(layout), viewport);
    };
    callbacks.pause = [] { return platform::Clock::current().pause(kBaselinePause); };
    callbacks.confirmAfterDrain = [display, viewport](const ActiveCanvasLayout& agreed) {
        return CanvasLayoutReadback::matches(agreed, display, viewport);
    };
    auto reading = CaptureStartupReadiness::read(std::move(callbacks));
    SourceOverflowBaseline baseline = co_await std::move(reading);
    startupNumeric_["baselinePhase"] = 2;
    startupNumeric_["baselineWindowCount"] = baseline.originalOverflowWindows().size();
    sourceOverflowBaseline_ = std::move(baseline);

    // The readiness stage proves this owner still in front.
    setStartFailureStage(kBaselineStage);
    startupNumeric_ = {{"layoutRequired", 1}, {"layoutObserved", 0}};
    const auto owner = sampleLayout(run);
    run.layoutOwner = CaptureStartupLayoutOwner{owner.pid, owner.birth, owner.window, owner.space};
    planSourcePreservingCanvas(run);
}

CaptureStartupOwnerProof CaptureController::originalLayoutProof(const CaptureStartRun& run,
                                                                const SourceOverflowBaseline::Binding& binding) const {
    if (generation_ != run.generation || !run.stillValid() || windows_.interactionRevision() != run.inputEpoch) {
        throw platform::CancellationError();
    }
    const auto front = platform::FrontmostApplication::current();
    const bool ownerInFront = front && front->pid == binding.pid;
    const uint32_t display = binding.physical;
    const auto mode = Displays::currentMode(display);
    const auto uuid = Displays::uuid(display);
    const auto& original = geometry_.originalSource;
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
    if (!geometry_.originalSourceSize) throw MacError::message(CaptureStartTexts::originalGeometryUnavailable);
    // A compatibility app's readability floor belongs to a fullscreen
    // source, which no start reaching this plan has bound: the plan keeps
    // the original size.
    const platform::Size original = *geometry_.originalSourceSize;
    const platform::Size requested = run.minimumLogicalSize.value_or(original);
    const auto usable = [](double value) { return std::isfinite(value) && value > 0; };
    if (!usable(requested.width) || !usable(requested.height)) {
        throw SourceCanvasPlanFailure(SourceCanvasPlanFailure::Case::invalidGeometry);
    }
    const platform::Size kept{std::max(requested.width, original.width), std::max(requested.height, original.height)};
    auto plan = SourcePreservingCanvasPlan::make(kept, run.canvas.width, run.canvas.height, run.canvas.scale);
    // Without a private display to adapt, the source keeps its own display
    // whatever canvas would fit it: an adapted plan would describe a display
    // this capture never makes.
    const bool adaptable = run.wantsVirtual && nativeSpacesMode_;
    if (!adaptable && plan.mode == SourcePreservingCanvasPlan::Mode::adapted) return;
    geometry_.sourceCanvasPlan = std::move(plan);
    if (keepsOriginalDisplay() && !showsNoDisplay(virtual_.get())) {
        throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
    }
}

bool CaptureController::keepsOriginalDisplay() const {
    const auto& plan = geometry_.sourceCanvasPlan;
    return plan && plan->mode == SourcePreservingCanvasPlan::Mode::originalDisplay;
}

}  // namespace vantoro
