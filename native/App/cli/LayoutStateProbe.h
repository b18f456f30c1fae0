#pragma once

namespace vantoro::cli {

// "--probe-layout-state": what the window layout sees on the main display
// (its current Space, the display, its bounds and the visible windows), as
// one JSON line on standard output. Always status 0.
int runLayoutStateProbe(int& argc, char** argv);

}  // namespace vantoro::cli
