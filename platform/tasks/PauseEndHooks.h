#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vantoro::platform {

// Work the main thread does whenever a pause of the platform clock ends,
// just before the paused task goes on: what other processes did meanwhile
// (input delivered to this application) is seen before the task looks again.
// Main thread only.
namespace PauseEndHooks {

using Hook = std::function<void()>;

// Registers `hook` and returns the number that removes it.
uint64_t add(Hook hook);
void remove(uint64_t id);
// Runs every registered hook in the order they were added.
void run();
// How many hooks are registered.
size_t registeredCount();

}  // namespace PauseEndHooks
}  // namespace vantoro::platform
