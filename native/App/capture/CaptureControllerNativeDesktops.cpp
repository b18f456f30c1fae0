// The capture controller's native desktop operations: the local and the
// automatic arrangement over its native-Spaces session, the restore, the
// two mode switches, the local input monitoring that gives every desktop
// effect its local authority, the checkpoint's inspection and census, and
// the review of an unknown desktop creation.

#include <algorithm>

#include "native/App/capture/CaptureController.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/census/NativeDesktopCensusDiscovery.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuard.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/files/Directories.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/EventMonitors.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using SpaceCase = NativeSpaceFailure::Case;

// Mouse buttons down, mouse dragged, key down and scroll wheel: what the
// owner does at the Mac when taking it back.
constexpr uint64_t kLocalInputMask = NativeDesktopVisitReview::InputGuard::kLocalInputMask;
// How long a census may take before it gives up.
constexpr double kCensusSeconds = 120;
// What a local desktop operation may begin beside: a stream kept for a later
// stop, the owned display's session and a fullscreen return still to finish.
constexpr CaptureActivities kDesktopOperationIgnores{CaptureActivity::retainedStream, CaptureActivity::ownedDisplaySession,
                                                     CaptureActivity::fullscreenReturn};
// A mode switch waits only for a stream and a local arrangement.
constexpr CaptureActivities kModeSwitchIgnores{CaptureActivity::retainedStream, CaptureActivity::privateDisplay,
                                               CaptureActivity::ownedDisplaySession, CaptureActivity::fullscreenReturn};

// A Mac that never stored anything has no runs, not a missing run root.
std::vector<std::filesystem::path> recoverableRuns() {
    if (!std::filesystem::exists(platform::Directories::applicationSupport())) return {};
    return NativeSpaceStorage::recoverableRuns();
}

std::shared_ptr<NativeSpacesSession> openSession(const std::filesystem::path& run) {
    return std::make_shared<NativeSpacesSession>(run, NativeSpacePolicy::ownerQualification);
}

}  // namespace

// --- Local input monitoring ---

LocalInputWatch::Claim CaptureController::watchLocalArrangementInput() {
    // Monitors already installed belong to the operation that installed them.
    const std::weak_ptr<CaptureController*> alive = alive_;
    return inputWatch_.claim(kLocalInputMask, [alive](const platform::InputEvent& event) {
        if (event.userData == ownInputMarker) return;
        if (const auto controller = alive.lock()) (*controller)->noteLocalInput(event.type);
    });
}

void CaptureController::noteLocalInput(int32_t type) {
    startEvidence_.noteLocalInput(type);
    windows_.noteUserInteraction();
}

// --- Mode switches ---

void CaptureController::setNativeSpacesMode(bool enabled) {
    if (!idleIgnoring(kModeSwitchIgnores)) throw MacError::message(modeBusyText);
    nativeSpacesMode_ = enabled;
}

void CaptureController::setAutomaticNativeArrangementForTesting(bool enabled) {
    if (!idleIgnoring(kModeSwitchIgnores)) throw MacError::message(automaticBusyText);
    if (enabled && !nativeSpacesMode_) throw MacError::message(automaticNeedsModeText);
    automaticNativeArrangement_ = enabled;
    nativeSpacesStatus_ = enabled ? automaticOnText : arrangementUnavailableText;
}

// --- Arrangements ---

std::string CaptureController::arrangedStatus(const NativeSpacesSession& session, const char* completeTail) const {
    const std::string arranged = "Arranged " + std::to_string(session.actionableWindowCount());
    if (session.excludedWindows() != 0) {
        return arranged + " actionable windows; " + std::to_string(session.excludedWindows()) +
               " other windows were left unchanged.";
    }
    return arranged + completeTail;
}

QCoro::Task<void> CaptureController::arrangeNativeDesktops(StillValid stillValid,
                                                           std::optional<ReviewedDesktopAdmission> admission) {
    if (!idleIgnoring(kDesktopOperationIgnores) || !stillValid()) throw MacError::message(arrangeBusyText);
    auto watch = watchLocalArrangementInput();
    if (!inputWatch_.complete()) throw MacError::message(monitoringUnavailableText);
    NativeSpacesTask task;
    nativeSpacesTask_ = task;
    // A stop waiting for this arrangement resumes only once it has let go of
    // the desktops and its input monitors.
    try {
        auto body = runLocalArrangement(generation_, std::move(stillValid), std::move(admission), task.token);
        co_await std::move(body);
    } catch (...) {
        nativeSpacesStatus_ = arrangementStoppedText;
        nativeSpacesTask_.reset();
        watch.end();
        task.ended.complete();
        throw;
    }
    nativeSpacesTask_.reset();
    watch.end();
    task.ended.complete();
}

QCoro::Task<void> CaptureController::runLocalArrangement(int64_t generation, StillValid stillValid,
                                                         std::optional<ReviewedDesktopAdmission> admission,
                                                         platform::CancellationToken task) {
    if (generation_ != generation || !stillValid()) throw platform::CancellationError();
    const uint64_t epoch = windows_.beginArrangement();
    const uint32_t display = platform::DisplayServices::mainDisplayID();
    if (!nativeSpacesSession_) {
        nativeSpacesSession_ = openSession(NativeSpaceStorage::newRun());
        nativeManagedDisplay_ = display;
    }
    if (display != nativeManagedDisplay_) throw MacError::message(arrangeRoutingChangedText);
    // Once the owner touches the Mac, or the capture or caller moves on, no
    // further effect of this arrangement has authority.
    const auto authority = [this, generation, epoch, stillValid]() -> std::optional<LocalSpaceAuthority> {
        if (generation_ != generation || !stillValid() || windows_.interactionRevision() != epoch) return std::nullopt;
        return LocalSpaceAuthority{static_cast<uint64_t>(generation), epoch};
    };
    const std::shared_ptr<NativeSpacesSession> session = nativeSpacesSession_;
    if (admission) {
        auto reviewed =
            session->arrangeLocalReviewedPlan(display, admission->reviewed, admission->expectedFrames, authority, task);
        co_await std::move(reviewed);
    } else {
        auto arranged = session->arrangeLocal(display, authority, task);
        co_await std::move(arranged);
    }
    nativeSpacesMode_ = true;
    nativeSpacesStatus_ = arrangedStatus(*session, " actionable windows. Fullscreen desktops were kept.");
}

std::shared_ptr<NativeSpacesSession> CaptureController::managedNativeSession(uint32_t display) {
    if (!nativeSpacesSession_) {
        nativeSpacesSession_ = ownedDisplay_ ? ownedDisplay_->session : openSession(NativeSpaceStorage::newRun());
        nativeManagedDisplay_ = display;
    }
    if (display != nativeManagedDisplay_) throw MacError::message(startRoutingChangedText);
    return nativeSpacesSession_;
}

QCoro::Task<void> CaptureController::distributeNativeSpaces(uint32_t display, uint64_t epoch, StillValid stillValid) {
    if (!stillValid() || windows_.interactionRevision() != epoch) co_return;
    const std::shared_ptr<NativeSpacesSession> session = managedNativeSession(display);
    const int64_t generation = generation_;
    // The remote session's lease lasts while the start's capture, its input
    // epoch and its own validity hold.
    const auto authority = [this, generation, epoch, stillValid] {
        const uint64_t now = windows_.interactionRevision();
        return Authority{static_cast<uint64_t>(generation), now, generation_ == generation && now == epoch && stillValid()};
    };
    if (!session->complete()) {
        auto arranged = session->arrange(display, authority);
        co_await std::move(arranged);
    }
    auto tiled = session->tileAllDesktops(display, authority);
    co_await std::move(tiled);
    nativeSpacesStatus_ = arrangedStatus(
        *session, " actionable windows across real desktops, at most two per desktop. Fullscreen desktops were kept.");
}

// --- Restore ---

std::vector<std::shared_ptr<NativeSpacesSession>> CaptureController::sessionsToRestore(bool recoverHistorical) const {
    if (nativeSpacesSession_) return {nativeSpacesSession_};
    std::vector<std::shared_ptr<NativeSpacesSession>> sessions;
    if (!recoverHistorical) return sessions;
    for (const auto& run : recoverableRuns()) sessions.push_back(openSession(run));
    return sessions;
}

void CaptureController::clearNativeSpacesSession() {
    nativeSpacesSession_.reset();
    nativeManagedDisplay_ = 0;
}

QCoro::Task<void> CaptureController::restoreNativeDesktops(bool recoverHistorical, StillValid stillValid) {
    if (nativeSpacesTask_) throw MacError::message(restoreBusyText);
    // Held to the end of the restore, whichever way it ends.
    const auto watch = watchLocalArrangementInput();
    const int64_t generation = generation_;
    const uint64_t epoch = windows_.interactionRevision();
    // An inspection that began at another epoch has seen the owner act: no
    // restore may then claim the owner's authority.
    const auto authority = [this, generation, epoch, stillValid]() -> std::optional<LocalSpaceAuthority> {
        const bool inspectionMoved = localDesktopInspection_ && localDesktopInspection_->movedBy(epoch);
        if (!stillValid() || generation_ != generation || windows_.interactionRevision() != epoch || inspectionMoved) {
            return std::nullopt;
        }
        return LocalSpaceAuthority{static_cast<uint64_t>(generation), epoch};
    };
    bool held = false;
    const auto sessions = sessionsToRestore(recoverHistorical);
    for (const auto& session : sessions) {
        auto restored = session->restore(NativeSpacesSession::LocalAction::authorized, authority);
        co_await std::move(restored);
        held = held || session->awaitingReview();
    }
    if (held) {
        nativeSpacesStatus_ = restoreHeldText;
    } else {
        clearNativeSpacesSession();
        nativeSpacesStatus_ = restoredText;
    }
}

// --- Read-outs ---

nlohmann::ordered_json CaptureController::nativeDesktopProbeEvidence() const {
    const bool hasVirtual = virtual_ != nullptr;
    return nlohmann::ordered_json{
        {"mode", nativeSpacesMode_},
        {"automaticArrangement", automaticNativeArrangement_},
        {"status", nativeSpacesStatus_},
        {"run", nativeSpacesSession_ ? nativeSpacesSession_->directory().filename().string() : std::string("none")},
        {"managedDisplay", nativeManagedDisplay_},
        {"awaitingReview", nativeSpacesSession_ && nativeSpacesSession_->awaitingReview()},
        {"displayCleanupPending", fullscreenSource_.original().has_value() && hasVirtual},
        {"ownedSurfaceRetained", hasVirtual && virtual_->displayID() != 0},
        {"displayCleanupPhase", hasVirtual ? virtual_->nativeRestorePhase() : int64_t{0}},
        {"fullscreenCleanup", fullscreenSource_.lastCleanup()},
    };
}

int64_t CaptureController::workspaceCount() const {
    if (windows_.nativeFullscreen() || windows_.spaceUnavailable()) return 0;
    return static_cast<int64_t>(windows_.pages().size());
}

// --- The desktop fit checkpoint ---

bool CaptureController::hasArgument(const std::string& argument) const {
    return std::find(processArguments_.begin(), processArguments_.end(), argument) != processArguments_.end();
}

void CaptureController::beginLocalDesktopInspectionMonitoring() {
    const bool checkpoint = hasArgument("--probe-native-desktop-fit") && hasArgument("--desktop-qualified-checkpoint");
    const bool idle = idleIgnoring(kDesktopOperationIgnores);
    const bool free = !localDesktopInspection_ && !inputWatch_.standing();
    NativeSpaceFailure::require(checkpoint && idle && free, SpaceCase::cancelled);
    auto watch = watchLocalArrangementInput();
    if (!watch.holds() || !inputWatch_.complete()) throw MacError::message(inspectionUnavailableText);
    localDesktopInspection_.emplace(windows_.interactionRevision(), std::move(watch));
}

void CaptureController::endLocalDesktopInspectionMonitoring() { localDesktopInspection_.reset(); }

nlohmann::ordered_json CaptureController::localDesktopInspectionInputEvidence() const {
    const uint64_t current = windows_.interactionRevision();
    return localDesktopInspection_ ? localDesktopInspection_->inputEvidence(current)
                                   : LocalDesktopInspection::evidenceWithout(current);
}

QCoro::Task<std::shared_ptr<NativeSpaceAdapter>> CaptureController::discoverNativeDesktopCensus(std::filesystem::path directory) {
    const bool idle = idleIgnoring(kDesktopOperationIgnores);
    NativeSpaceFailure::require(hasArgument("--desktop-census-preview") && idle, SpaceCase::cancelled);
    // Held to the end of the census, whichever way it ends.
    const auto watch = watchLocalArrangementInput();
    if (!watch.holds() || !inputWatch_.complete()) throw NativeSpaceFailure(SpaceCase::cancelled);
    const int64_t generation = generation_;
    const uint64_t epoch = windows_.interactionRevision();
    const double deadline = platform::Clock::current().uptimeSeconds() + kCensusSeconds;
    const platform::CancellationToken task;
    const auto valid = [this, generation, epoch, deadline, task] {
        return generation_ == generation && windows_.interactionRevision() == epoch &&
               platform::Clock::current().uptimeSeconds() < deadline && !task.isCancelled();
    };
    auto adapter = std::make_shared<NativeSpaceAdapter>(NativeSpacePolicy::ownerQualification, directory);
    // Creates the run's journal when missing and checks it when present.
    { DurableJournal(directory, JournalOpening::createIfMissing, RunRetirementReceipts::check()); }
    auto census = NativeDesktopCensusDiscovery::discoverExistingDesktopCensus(
        *adapter, directory, platform::DisplayServices::mainDisplayID(), valid, task);
    co_await std::move(census);
    co_return adapter;
}

// --- Review of an unknown desktop creation ---

void CaptureController::requireReviewAllowed(const StillValid& stillValid) const {
    if (!idleIgnoring(kDesktopOperationIgnores) || !stillValid()) throw MacError::message(NativeCreateReview::refusedText);
}

// The owner's authority from now on, while the capture and the input epoch
// stay as they are; the review adds the action's own validity.
NativeCreateReview CaptureController::createReview() const {
    const int64_t generation = generation_;
    const uint64_t epoch = windows_.interactionRevision();
    return NativeCreateReview(recoverableRuns, [this, generation, epoch]() -> std::optional<LocalSpaceAuthority> {
        if (generation_ != generation || windows_.interactionRevision() != epoch) return std::nullopt;
        return LocalSpaceAuthority{static_cast<uint64_t>(generation), epoch};
    });
}

CaptureController::CreateReviewPreview CaptureController::previewNativeCreateReview(StillValid stillValid) {
    requireReviewAllowed(stillValid);
    return createReview().preview(stillValid);
}

QCoro::Task<void> CaptureController::acknowledgeNativeCreateReview(CreateReviewPreview preview, StillValid stillValid) {
    requireReviewAllowed(stillValid);
    // Held to the end of the acknowledgement, whichever way it ends.
    const auto watch = watchLocalArrangementInput();
    const NativeCreateReview review = createReview();
    auto acknowledged = review.acknowledge(std::move(preview), stillValid);
    co_await std::move(acknowledged);
    clearNativeSpacesSession();
    nativeSpacesStatus_ = NativeCreateReview::endedText;
}

}  // namespace vantoro
