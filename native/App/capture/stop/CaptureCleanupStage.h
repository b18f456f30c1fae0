#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vantoro {

// The stage a capture cleanup has reached, as its diagnostics name it. The
// cleanup writes a stage when the stage begins and never resets it, so after a
// run the controller still names the last stage that run reached; `idle` is
// only the value before the first stop.
enum class CaptureCleanupStage {
    idle,
    stopStream,
    restoreOwnedDesktops,
    fullscreenOwnedDisplayProof,
    fullscreenCurrentOwnerNavigation,
    fullscreenPrejournalSourceOrOwnerObservation,
    fullscreenDurableDisplayTeardown,
    normalDisplayRestore,
    capcutLeaveFullscreen,
    capcutRestoreFullscreen,
};

namespace CaptureCleanupStages {

// Every stage, in the order of the diagnostic vocabulary (not the order of a run).
inline constexpr std::array<CaptureCleanupStage, 10> all{
    CaptureCleanupStage::idle,
    CaptureCleanupStage::stopStream,
    CaptureCleanupStage::restoreOwnedDesktops,
    CaptureCleanupStage::fullscreenOwnedDisplayProof,
    CaptureCleanupStage::fullscreenCurrentOwnerNavigation,
    CaptureCleanupStage::fullscreenPrejournalSourceOrOwnerObservation,
    CaptureCleanupStage::fullscreenDurableDisplayTeardown,
    CaptureCleanupStage::normalDisplayRestore,
    CaptureCleanupStage::capcutLeaveFullscreen,
    CaptureCleanupStage::capcutRestoreFullscreen,
};

// The stage's diagnostic name ("stop-stream", ...).
std::string_view name(CaptureCleanupStage stage);
// The stage a diagnostic name stands for; nothing for any other text.
std::optional<CaptureCleanupStage> named(std::string_view name);

}  // namespace CaptureCleanupStages
}  // namespace vantoro
