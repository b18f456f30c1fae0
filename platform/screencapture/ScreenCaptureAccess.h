#pragma once

namespace vantoro::platform {

// The screen-recording permission, answered by the simulated Mac.
namespace ScreenCaptureAccess {

// "screenCapturePreflight": whether this process may record the screen;
// never asks the user. A "fail" rule answers false, a "return" rule its
// Boolean.
bool preflight();
// "screenCaptureRequest": has the system ask the owner for the permission
// (answered in System Settings, so later) and returns preflight's answer now.
bool request();

}  // namespace ScreenCaptureAccess
}  // namespace vantoro::platform
