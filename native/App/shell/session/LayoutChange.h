#pragma once

namespace vantoro::shell {

// Whether a display status tells the viewer that the capture's layout changed.
enum class LayoutChange { unchanged, changed };

}  // namespace vantoro::shell
