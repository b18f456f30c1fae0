#include "native/App/capture/stop/CaptureCleanupStage.h"

namespace vantoro::CaptureCleanupStages {

std::string_view name(CaptureCleanupStage stage) {
    switch (stage) {
        case CaptureCleanupStage::idle: return "idle";
        case CaptureCleanupStage::stopStream: return "stop-stream";
        case CaptureCleanupStage::restoreOwnedDesktops: return "restore-owned-desktops";
        case CaptureCleanupStage::fullscreenOwnedDisplayProof: return "fullscreen-owned-display-proof";
        case CaptureCleanupStage::fullscreenCurrentOwnerNavigation: return "fullscreen-current-owner-navigation";
        case CaptureCleanupStage::fullscreenPrejournalSourceOrOwnerObservation:
            return "fullscreen-prejournal-source-or-owner-observation";
        case CaptureCleanupStage::fullscreenDurableDisplayTeardown: return "fullscreen-durable-display-teardown";
        case CaptureCleanupStage::normalDisplayRestore: return "normal-display-restore";
        case CaptureCleanupStage::capcutLeaveFullscreen: return "capcut-leave-fullscreen";
        case CaptureCleanupStage::capcutRestoreFullscreen: return "capcut-restore-fullscreen";
    }
    return "idle";
}

std::optional<CaptureCleanupStage> named(std::string_view text) {
    for (const auto stage : all) {
        if (name(stage) == text) return stage;
    }
    return std::nullopt;
}

}  // namespace vantoro::CaptureCleanupStages
