// libFuzzer's entry for one fuzz target, compiled once per target with
// VANTORO_FUZZ_TARGET naming it; only the fuzz build compiles this file.
#include <cstddef>
#include <cstdint>

#ifndef VANTORO_FUZZ_TARGET
#error "VANTORO_FUZZ_TARGET names the target this entry calls"
#endif

namespace vantoro::fuzz {
void VANTORO_FUZZ_TARGET(const uint8_t* data, size_t size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantoro::fuzz::VANTORO_FUZZ_TARGET(data, size);
    return 0;
}
