#pragma once

#include <chrono>
#include <functional>

namespace vantoro::testing {

// Runs the main thread's event loop until `done` holds or `limit` passes;
// returns whether `done` held.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace vantoro::testing
