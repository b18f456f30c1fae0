#pragma once

namespace vantoro::platform::ChildProgramClock {

// Puts a program that the tests started on the clock they ask for in
// VANTORO_TEST_CLOCK ("queue-wait-free": QueueWaitFreeClock). Only a build
// made with its tests reads the variable; any other keeps the system clock.
void select();

}  // namespace vantoro::platform::ChildProgramClock
