#pragma once

#include <cstddef>

namespace vantoro::CaptureStopTexts {

// Status sentences a held cleanup leaves in the controller's status text.
inline constexpr const char* captureHeld =
    "Remote video delivery is stopped. Capture or desktop cleanup is held for local recovery; reconnect is blocked.";
inline constexpr const char* audioHeld =
    "Remote video delivery is stopped. Audio restoration is held for local recovery; reconnect is blocked.";
inline constexpr const char* fullscreenReturnHeld =
    "Remote video is stopped. Fullscreen cleanup needs local review; reconnect is blocked.";
inline constexpr const char* capCutHeld =
    "The Mac display is restored. CapCut window cleanup requires local review; no window action was replayed.";

// Errors a cleanup run ends with.
inline constexpr const char* displayPreparationArmed =
    "Display preparation was armed; its outcome requires local review. No effect was replayed.";
inline constexpr const char* fullscreenReturnNeedsReview =
    "Fullscreen cleanup needs local review. No desktop selection was retried.";
inline constexpr const char* physicalRestoreUnverified =
    "Physical display restoration is unverified. Access remains enabled; the owned display is retained and reconnect is "
    "blocked for local review.";
// The one notice the owner gets when a stop leaves its cleanup held.
inline constexpr const char* noticeDisplayReview =
    "Remote video delivery is stopped. Display cleanup requires explicit local review; no display effect will be "
    "replayed. Reconnect is blocked.";
inline constexpr const char* noticeHeld =
    "Remote video delivery is stopped. Cleanup remains held; local review is required before reconnecting.";
inline constexpr const char* noticeDetails = " Details: ";
// How much of the held error's own text the notice carries.
inline constexpr size_t noticeDetailLimit = 512;

// Why a capture start is refused while a stop's cleanup is held or running.
inline constexpr const char* startRefusedDisplayReview =
    "Display cleanup requires explicit local review. Reconnect is blocked; no display effect will be replayed.";
inline constexpr const char* startRefusedPending =
    "Capture cleanup is pending. Use STOP to retry cleanup. Restore arranged windows reviews desktop ownership; choose "
    "STOP afterward before reconnecting.";

}  // namespace vantoro::CaptureStopTexts
