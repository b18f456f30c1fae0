#pragma once

#include <cstdint>

namespace vantoro {

// The current Space of a display; 0 when a private function is missing or the
// display has no UUID. Keeps no state: the functions are looked up anew on
// every call, so any thread may call it.
uint64_t VTCurrentSpace(uint32_t display);

}  // namespace vantoro
