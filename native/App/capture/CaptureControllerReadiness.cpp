// The capture start's readiness stage and its exact-frame confirmation: a
// bounded read-only read of the display about to be captured, the owner
// proof it must keep, and the check that the live screen still equals the
// geometry two samples agreed on.
#include <algorithm>
#include <chrono>

#include "native/App/activelayout/ActiveCanvasLayoutProbe.h"
#include "native/App/activelayout/CanvasLayoutReadback.h"
#include "native/App/activelayout/NativeCanvasProbeFailure.h"
#include "native/App/canvas/NativeFullscreenCanvasPolicy.h"
#include "native/App/canvas/SourceCanvasPlanFailure.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/start/CaptureStartTexts.h"
#include "native/App/capture/startup/CaptureStartupReadiness.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTCurrentSpace.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"
#include "platform/screencapture/ShareableContent.h"

namespace vantoro {
namespace {

namespace Displays = platform::DisplayServices;
namespace WindowInfo = platform::WindowInfo;

// The most windows the confirmation reads before it refuses to judge.
constexpr size_t kWindowListLimit = 8192;
constexpr std::chrono::milliseconds kReadinessPause{100};

std::string uuid(uint32_t display) {
    auto text = Displays::uuid(display);
    if (!text) throw NativeStartupIdentityChanged();
    return *text;
}

platform::Rect boundsOf(uint32_t display) { return Displays::bounds(display).value_or(platform::Rect{}); }

// The on-screen window list without desktop elements, or nothing when it
// cannot be judged: unreadable, not a list of dictionaries, or too long.
std::optional<nlohmann::json> onScreenWindows() {
    auto rows = platform::WindowServer::copyWindowInfo(
        platform::WindowServer::kListOnScreenOnly | platform::WindowServer::kListExcludeDesktopElements, 0);
    if (!rows || !rows->is_array() || rows->size() > kWindowListLimit) return std::nullopt;
    for (const auto& row : *rows) {
        if (!row.is_object()) return std::nullopt;
    }
    return rows;
}

// The on-screen windows of `pid` in the list, by number ascending.
std::vector<uint32_t> visibleWindowsOf(const nlohmann::json& rows, int32_t pid) {
    std::vector<uint32_t> numbers;
    for (const auto& row : rows) {
        if (WindowInfo::ownerPid(row) != pid || WindowInfo::isOnscreen(row) != true) continue;
        if (const auto number = WindowInfo::number(row)) numbers.push_back(*number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Exactly one entry is that window, of that owner and layer, on screen, at
// exactly that frame.
bool exactFrame(const nlohmann::json& rows, uint32_t window, int32_t pid, const platform::Rect& frame, int64_t layer) {
    const nlohmann::json* found = nullptr;
    for (const auto& row : rows) {
        if (WindowInfo::number(row) != window) continue;
        if (found) return false;
        found = &row;
    }
    return found && WindowInfo::ownerPid(*found) == pid && WindowInfo::layer(*found) == layer &&
           WindowInfo::isOnscreen(*found) == true && WindowInfo::bounds(*found) == std::optional<platform::Rect>(frame);
}

}  // namespace

QCoro::Task<CaptureController::ReadinessValue> CaptureController::readReadiness(CaptureStartRun& run) {
    CaptureStartupReadiness::Callbacks<CaptureStartupOwnerProof, CaptureStartupGeometry, ReadinessValue> callbacks;
    callbacks.valid = [this, &run] { return startStillValid(run, true); };
    callbacks.proof = [this, &run] { return startupProof(run); };
    callbacks.sample = [this, &run] { return readinessSample(run); };
    callbacks.pause = [] { return platform::Clock::current().pause(kReadinessPause); };
    callbacks.confirmAfterDrain = [this, &run](const CaptureStartupGeometry& geometry) {
        return confirmExactFrame(run, geometry);
    };
    callbacks.failureStage = [this](int stage) { setStartFailureStage(stage); };
    auto reading = CaptureStartupReadiness::read(std::move(callbacks));
    co_return co_await std::move(reading);
}

CaptureStartupOwnerProof CaptureController::startupProof(const CaptureStartRun& run) {
    setStartFailureStage(82);
    // CapCut must still be as the hand-over left it on the adapted display.
    if (capCut_.refresh()) capCut_.refresh()->requireAdaptedWindow();
    if (!startStillValid(run, true)) throw platform::CancellationError();
    CaptureStartupOwnerProof proof;
    proof.target = run.captured;
    const auto mode = Displays::currentMode(proof.target);
    if (!mode) throw NativeStartupIdentityChanged();
    proof.physical = virtual_ ? virtual_->physicalDisplayID() : proof.target;
    if (virtual_) {
        // A private display must still be the target and the one this capture owns.
        const auto preimage =
            virtual_->ownedDisplayPreimageMatches() ? virtual_->nativeFullscreenOwnedPreimageData() : std::nullopt;
        if (virtual_->displayID() != proof.target || !preimage) throw NativeStartupIdentityChanged();
        proof.ownedPreimage = *preimage;
    }
    if (run.fullscreenSource) {
        proof.fullscreen = NativeFullscreenCaptureSource::startupReadinessProof(
            *run.fullscreenSource, {proof.physical, virtual_ ? virtual_->displayID() : 0, proof.target, nativeManagedDisplay_},
            run.startupPresentation);
    }
    proof.currentSpace = VTCurrentSpace(proof.target);
    if (proof.currentSpace == 0) throw NativeStartupIdentityChanged();
    // A bound source proves its own process above; the layout owner is the
    // front app only without one.
    if (!run.fullscreenSource) requireLayoutOwnerInFront(run, proof.currentSpace);
    proof.physicalUUID = uuid(proof.physical);
    proof.targetUUID = uuid(proof.target);
    proof.mode = {mode->modeID, mode->pointWidth, mode->pointHeight, mode->pixelWidth, mode->pixelHeight};
    proof.viewport = boundsOf(proof.target);
    return proof;
}

QCoro::Task<CaptureStartupSample<CaptureStartupGeometry, CaptureController::ReadinessValue>> CaptureController::readinessSample(
    const CaptureStartRun& run) {
    startEvidence_.beginReadinessSample(run.canvas.width, run.canvas.height, run.canvas.scale);
    if (run.fullscreenSource) startEvidence_.recordSource(*run.fullscreenSource);
    setStartFailureStage(81);
    const auto content = platform::ShareableContent::current();
    startEvidence_.recordCaptureDisplayCount(content.displays.size());
    setStartFailureStage(82);
    if (!startStillValid(run, true)) throw platform::CancellationError();

    CaptureStartupGeometry geometry;
    if (run.fullscreenSource) geometry.fullscreen = observeBoundSource(run);

    setStartFailureStage(85);
    const auto target =
        std::find_if(content.displays.begin(), content.displays.end(),
                     [&run](const platform::CaptureDisplay& display) { return display.displayID == run.captured; });
    if (target == content.displays.end()) {
        startEvidence_.recordTargetMissing();
        throw CaptureStartupWaiting::on(85, MacError::message(CaptureStartTexts::targetNotReady));
    }
    startEvidence_.recordTarget(target->width, target->height);
    if (target->width < 1 || target->height < 1) throw SourceCanvasPlanFailure(SourceCanvasPlanFailure::Case::invalidGeometry);
    geometry.display = run.captured;
    geometry.sourceWidth = target->width;
    geometry.sourceHeight = target->height;
    geometry.viewport = boundsOf(run.captured);

    setStartFailureStage(86);
    startEvidence_.recordLayoutRequired(run.layoutRequired);
    if (run.layoutRequired) geometry.layout = startupLayout(run, geometry.viewport);

    setStartFailureStage(87);
    const auto minimum = run.minimumLogicalSize.value_or(platform::Size{});
    startEvidence_.recordMinimumSize(minimum, geometry.viewport);
    // CapCut's own canvas plan keeps it readable; a minimum app size does not apply to it.
    if (run.minimumLogicalSize && !capCut_.refresh() &&
        (geometry.viewport.width < minimum.width || geometry.viewport.height < minimum.height)) {
        throw MacError::message(CaptureStartTexts::belowMinimumSize);
    }

    setStartFailureStage(88);
    const auto& plan = geometry_.canvasPlan();
    const bool readabilityFloor = plan && std::holds_alternative<SourcePreservingCanvasPlan::CapCutReadability>(plan->basis);
    const auto encoded = SourcePreservingCanvasPlan::encodedSize(
        {static_cast<double>(target->width), static_cast<double>(target->height)}, run.canvas.width, run.canvas.height,
        readabilityFloor ? SourcePreservingCanvasPlan::SourceDetail::preserve
                         : SourcePreservingCanvasPlan::SourceDetail::aspectOnly);
    startEvidence_.recordEncodedSize(encoded.width, encoded.height);
    geometry.encodedWidth = encoded.width;
    geometry.encodedHeight = encoded.height;
    co_return CaptureStartupSample<CaptureStartupGeometry, ReadinessValue>{geometry, {*target, encoded.width, encoded.height}};
}

bool CaptureController::confirmExactFrame(const CaptureStartRun& run, const CaptureStartupGeometry& geometry) {
    setStartFailureStage(89);
    if (!startStillValid(run, true)) return false;
    if (!(boundsOf(run.captured) == geometry.viewport)) return false;
    const auto rows = onScreenWindows();
    if (!rows) return false;
    if (const auto& fullscreen = geometry.fullscreen) {
        const auto& frame = fullscreen->frame;
        const platform::Rect exact{frame.x, frame.y, frame.width, frame.height};
        if (!exactFrame(*rows, fullscreen->source.window.id, fullscreen->source.window.pid, exact, 0)) return false;
    }
    if (!geometry.layout) return true;
    const auto& layout = *geometry.layout;
    if (visibleWindowsOf(*rows, layout.pid) != layout.visibleWindowIDs) return false;
    const bool framesExact = std::all_of(layout.examinedFrames.begin(), layout.examinedFrames.end(), [&](const auto& frame) {
        return exactFrame(*rows, frame.window, layout.pid, frame.cg, frame.layer);
    });
    return framesExact && CanvasLayoutReadback::matchesStartup(layout, run.firstSource, run.captured, geometry.viewport);
}

NativeFullscreenObservation CaptureController::observeBoundSource(const CaptureStartRun& run) {
    const NativeFullscreenSource& source = *run.fullscreenSource;
    startEvidence_.recordSource(source);
    setStartFailureStage(83);
    if (!virtual_) throw NativeStartupIdentityChanged();
    NativeFullscreenObservation observation;
    try {
        observation = NativeFullscreenCaptureSource::observeStartup(
            source, {virtual_->physicalDisplayID(), virtual_->displayID(), run.captured, nativeManagedDisplay_});
    } catch (const NativeFullscreenSourceFailure& failure) {
        if (failure.value() != NativeFullscreenSourceFailure::Case::unavailable) throw;
        throw CaptureStartupWaiting::on(83, failure);
    }
    setStartFailureStage(84);
    startEvidence_.recordFullscreenObservation(observation);
    if (!NativeFullscreenCanvasPolicy::fullyVisible(observation)) {
        throw CaptureStartupWaiting::on(84, MacError::message(CaptureStartTexts::fullscreenNoLongerFits));
    }
    return observation;
}

void CaptureController::requireLayoutOwnedByStart(const CaptureStartRun& run, const ActiveCanvasLayout& layout) const {
    if (const auto& source = run.fullscreenSource) {
        if (layout.pid != source->window.pid || layout.birth != source->window.processEpoch || layout.space != source->space) {
            throw NativeStartupIdentityChanged();
        }
        return;
    }
    const auto& owner = run.layoutOwner;
    const auto examines = [&layout](uint32_t window) {
        return std::any_of(layout.examinedFrames.begin(), layout.examinedFrames.end(),
                           [window](const auto& frame) { return frame.window == window; });
    };
    if (!owner || layout.pid != owner->pid || layout.birth != owner->birth || layout.space != owner->space ||
        !examines(owner->window)) {
        throw NativeStartupIdentityChanged();
    }
}

void CaptureController::requireLayoutOwnerInFront(const CaptureStartRun& run, uint64_t currentSpace) const {
    if (!run.layoutOwner) return;
    const auto& owner = *run.layoutOwner;
    const auto front = platform::FrontmostApplication::current();
    if (!front || front->pid != owner.pid || NativeSpacesSession::diagnosticProcessEpoch(owner.pid) != owner.birth ||
        owner.space != currentSpace || !windowOnlyOnSpace(owner.pid, owner.birth, owner.window, currentSpace)) {
        throw NativeStartupIdentityChanged();
    }
}

ActiveCanvasLayout CaptureController::startupLayout(const CaptureStartRun& run, const platform::Rect& viewport) {
    ActiveCanvasLayout layout;
    try {
        layout = ActiveCanvasLayoutProbe::sample(run.captured, static_cast<double>(run.canvas.width),
                                                 static_cast<double>(run.canvas.height), run.firstSource);
    } catch (const NativeCanvasProbeFailure& failure) {
        if (failure != NativeCanvasProbeFailure::Case::unavailable) throw;
        startEvidence_.recordLayoutUnobserved();
        throw CaptureStartupWaiting::on(86, MacError::message(CaptureStartTexts::appLayoutUnverified));
    }
    startEvidence_.recordLayout(layout, viewport);
    requireLayoutOwnedByStart(run, layout);

    const SourceOverflowBaseline* baseline = sourceOverflow_ ? &sourceOverflow_->baseline() : nullptr;
    if (!baseline || baseline->binding().generation != run.generation || baseline->binding().inputEpoch != run.inputEpoch) {
        throw SourceOverflowBaseline::Failure(SourceOverflowBaseline::Failure::Case::identity);
    }
    const auto decision = baseline->evaluate(layout, viewport, SourceOverflowBaseline::Phase::startup);
    startEvidence_.recordBaselineDecision(decision);
    if (decision.reason != SourceOverflowBaseline::Reason::accepted) {
        throw CaptureStartupWaiting::on(86, MacError::message(CaptureStartTexts::appLayoutLostVisibility));
    }
    return layout;
}

}  // namespace vantoro
