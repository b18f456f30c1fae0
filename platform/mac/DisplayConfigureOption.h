#pragma once

namespace vantoro::platform {

// How long a completed display configuration holds: for this application's
// life, the login session, or permanently. The simulated Mac undoes a
// configuration for the application's life when the process that made it
// ends; it has no login session, so the other two last alike.
enum class DisplayConfigureOption { forAppOnly = 0, forSession = 1, permanently = 2 };

}  // namespace vantoro::platform
