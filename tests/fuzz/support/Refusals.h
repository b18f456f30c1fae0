#pragma once

#include <exception>

namespace vantoro::fuzz {

// Runs one reader of outside bytes. Its refusals (the errors its contract
// names: decoding, parse, journal and read errors) are its answer to a
// malformed input, not a fault; what a fuzzer looks for is undefined
// behaviour, a memory error, a leak, a hang or an error outside std::exception.
template <typename Read>
void refusalsAllowed(Read read) {
    try {
        read();
    } catch (const std::exception&) {
    }
}

}  // namespace vantoro::fuzz
