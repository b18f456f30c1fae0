#pragma once

namespace vantoro::testing {

// The session id the helper's events carry in the delegate tests.
inline constexpr const char* kViewerSessionID = "session-ABCDEFGHIJKLMNOPQRSTUV";

}  // namespace vantoro::testing
