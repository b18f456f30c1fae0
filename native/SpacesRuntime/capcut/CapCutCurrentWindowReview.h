#pragma once

namespace vantoro {

// Which stage of a refresh a current-window review settles: a refresh that
// reached the released display normally, one whose exit from full screen
// before the display change stayed unknown, or one whose restoration of full
// screen after it stayed unknown. One value, so no review can ask for two.
enum class CapCutCurrentWindowReview { preservingCurrentWindow, preDisplayExit, preDisplayRestoration };

}  // namespace vantoro
