#pragma once

// The guard library that refuses and records every name lookup but
// localhost's and every connection outside loopback (NetworkGuard.cpp).
extern "C" {
// The library's own file, as LD_PRELOAD names it for the processes a test
// starts; null when the loader cannot say.
const char* vantoroNetworkGuardPath();
}
