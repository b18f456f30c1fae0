#pragma once

#include <cstdint>
#include <string_view>

namespace vantoro {

// The number a held cleanup's detail text stands for: 100 + the code of a
// "NativeSpaceFailure error <n>" (at most 99), 200 + that of a "JournalError
// error <n>", 301...308 for the fixed phrases of a held teardown, 999 for
// anything else.
namespace HeldCleanupReason {

int64_t code(std::string_view detail);

}  // namespace HeldCleanupReason
}  // namespace vantoro
