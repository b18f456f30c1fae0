#pragma once

namespace vantoro::CaptureStartTexts {

// Why a capture start ends, in the owner's words.
inline constexpr const char* cleanupHeld = "Capture cleanup is held. Use STOP to retry cleanup before reconnecting.";
inline constexpr const char* screenRecordingDenied = "Allow Screen Recording in System Settings, then reopen the app.";
inline constexpr const char* audioOutputChanged =
    "Mac audio output changed or mute ended. Reconnect after checking the audio output.";
inline constexpr const char* targetNotReady = "The selected display is not ready.";
inline constexpr const char* belowMinimumSize =
    "The complete app cannot fit within the safe display budget. The original desktop will be retained; no cropped "
    "fit was accepted.";
inline constexpr const char* desktopModeNotReady = "The current desktop mode is not ready. Reconnect after the display settles.";
inline constexpr const char* arrangementStopped = "Window arrangement stopped. Reconnect to restore your desktop.";
inline constexpr const char* currentDesktopModeNotReady = "The current desktop mode is not ready.";
inline constexpr const char* originalGeometryUnavailable =
    "The original desktop geometry is unavailable. No display change was issued.";
inline constexpr const char* appLayoutUnverified = "The complete app layout could not be verified. No cropped fit was accepted.";
inline constexpr const char* fullscreenNoLongerFits =
    "The fullscreen app no longer fits this display. Remote video has not started.";
inline constexpr const char* enlargedDesktopNotReady = "The enlarged desktop is not ready.";
inline constexpr const char* appLayoutLostVisibility =
    "The app layout lost visibility beyond its original physical baseline. No new cropped fit was accepted.";

}  // namespace vantoro::CaptureStartTexts
