#pragma once

#include <functional>

namespace vantoro::platform {

// The main thread's queue: a block handed over runs on a later turn of the
// main event loop, never inside the call, whichever thread calls. Used by
// work that starts elsewhere (a pipe reader, a write queue) and must finish
// on the main thread, and by main-thread work that must not run re-entrantly.
namespace MainQueue {

void async(std::function<void()> block);

}  // namespace MainQueue
}  // namespace vantoro::platform
