// The capture start's readiness stage and its exact-frame confirmation: a
// bounded read-only read of the display about to be captured, the owner
// proof it must keep, and the check that the live screen still equals the
// geometry two samples agreed on.
#include <algorithm>
#include <chrono>

#include "native/App/canvas/SourceCanvasPlanFailure.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/CaptureStartTexts.h"
#include "native/App/capture/CaptureStartupReadiness.h"
#include "native/App/pairing/MacError.h"
#include "native/bridge/VTCurrentSpace.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/WindowServer.h"
#include "platform/screencapture/ShareableContent.h"

namespace vantoro {
namespace {

namespace Displays = platform::DisplayServices;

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
    proof.currentSpace = VTCurrentSpace(proof.target);
    if (proof.currentSpace == 0) throw NativeStartupIdentityChanged();
    proof.physicalUUID = uuid(proof.physical);
    proof.targetUUID = uuid(proof.target);
    proof.mode = {mode->modeID, mode->pointWidth, mode->pointHeight, mode->pixelWidth, mode->pixelHeight};
    proof.viewport = boundsOf(proof.target);
    return proof;
}

QCoro::Task<CaptureStartupSample<CaptureStartupGeometry, CaptureController::ReadinessValue>> CaptureController::readinessSample(
    const CaptureStartRun& run) {
    startupNumeric_ = {
        {"requestedWidth", run.canvas.width}, {"requestedHeight", run.canvas.height}, {"requestedScale", run.canvas.scale}};
    setStartFailureStage(81);
    const auto content = platform::ShareableContent::current();
    startupNumeric_["sckDisplayCount"] = content.displays.size();
    setStartFailureStage(82);
    if (!startStillValid(run, true)) throw platform::CancellationError();

    setStartFailureStage(85);
    const auto target =
        std::find_if(content.displays.begin(), content.displays.end(),
                     [&run](const platform::CaptureDisplay& display) { return display.displayID == run.captured; });
    if (target == content.displays.end()) {
        startupNumeric_["targetPresent"] = 0;
        throw CaptureStartupWaiting::on(85, MacError::message(CaptureStartTexts::targetNotReady));
    }
    startupNumeric_["targetPresent"] = 1;
    startupNumeric_["sckWidth"] = target->width;
    startupNumeric_["sckHeight"] = target->height;
    if (target->width < 1 || target->height < 1) throw SourceCanvasPlanFailure(SourceCanvasPlanFailure::Case::invalidGeometry);
    CaptureStartupGeometry geometry;
    geometry.display = run.captured;
    geometry.sourceWidth = target->width;
    geometry.sourceHeight = target->height;
    geometry.viewport = boundsOf(run.captured);

    // No road of this build binds a fullscreen source or needs the app layout.
    setStartFailureStage(86);
    startupNumeric_["layoutRequired"] = 0;

    setStartFailureStage(87);
    const auto minimum = run.minimumLogicalSize.value_or(platform::Size{});
    startupNumeric_["minimumWidth"] = minimum.width;
    startupNumeric_["minimumHeight"] = minimum.height;
    startupNumeric_["currentCGWidth"] = geometry.viewport.width;
    startupNumeric_["currentCGHeight"] = geometry.viewport.height;
    if (run.minimumLogicalSize && (geometry.viewport.width < minimum.width || geometry.viewport.height < minimum.height)) {
        throw MacError::message(CaptureStartTexts::belowMinimumSize);
    }

    setStartFailureStage(88);
    const auto& plan = geometry_.sourceCanvasPlan;
    const bool readabilityFloor = plan && std::holds_alternative<SourcePreservingCanvasPlan::CapCutReadability>(plan->basis);
    const auto encoded = SourcePreservingCanvasPlan::encodedSize(
        {static_cast<double>(target->width), static_cast<double>(target->height)}, run.canvas.width, run.canvas.height,
        readabilityFloor ? SourcePreservingCanvasPlan::SourceDetail::preserve
                         : SourcePreservingCanvasPlan::SourceDetail::aspectOnly);
    startupNumeric_["encodedWidth"] = encoded.width;
    startupNumeric_["encodedHeight"] = encoded.height;
    geometry.encodedWidth = encoded.width;
    geometry.encodedHeight = encoded.height;
    co_return CaptureStartupSample<CaptureStartupGeometry, ReadinessValue>{geometry, {*target, encoded.width, encoded.height}};
}

bool CaptureController::confirmExactFrame(const CaptureStartRun& run, const CaptureStartupGeometry& geometry) {
    setStartFailureStage(89);
    if (!startStillValid(run, true)) return false;
    if (!(boundsOf(run.captured) == geometry.viewport)) return false;
    if (!onScreenWindows()) return false;
    // A fullscreen frame or an app layout is never part of a geometry this
    // build samples; one that carried them could not be confirmed here.
    return !geometry.fullscreen && !geometry.layout;
}

}  // namespace vantoro
