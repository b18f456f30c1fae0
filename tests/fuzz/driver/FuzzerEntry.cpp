// libFuzzer's entry for one fuzz target, compiled once per target with
// VANTORO_FUZZ_TARGET naming it; only the fuzz build compiles this file.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/PrivateHome.h"

#ifndef VANTORO_FUZZ_TARGET
#error "VANTORO_FUZZ_TARGET names the target this entry calls"
#endif

namespace vantoro::fuzz {
void VANTORO_FUZZ_TARGET(const uint8_t* data, size_t size);
}

// The whole run in one private home, as each corpus replay has its own:
// nothing a reader looks for in the user's folders is the machine's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const vantoro::fuzz::PrivateHome home;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantoro::fuzz::VANTORO_FUZZ_TARGET(data, size);
    return 0;
}
