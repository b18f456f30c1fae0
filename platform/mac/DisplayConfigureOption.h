#pragma once

namespace vantoro::platform {

// How long a completed display configuration holds: for this application's
// life, the login session, or permanently. The simulated Mac keeps every
// configuration until something changes it again.
enum class DisplayConfigureOption { forAppOnly = 0, forSession = 1, permanently = 2 };

}  // namespace vantoro::platform
