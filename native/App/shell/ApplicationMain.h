#pragma once

namespace vantoro::shell {

// The regular application: the shared application, the one delegate, and
// the event loop until quitting ends it. Shows its tray icon and window on
// the desktop's display, or on Qt's offscreen platform when there is no
// display to show them on. Returns 0 once the loop has ended.
int runApplication(int& argc, char** argv);

}  // namespace vantoro::shell
