#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro::platform {

// Whether a process runs the same code as this one. On the Mac a code-signing
// check; here the SHA-256 of the executable file each process runs, read
// through /proc, so a binary replaced on disk after the start still counts
// as the code that was started.
namespace CodeIdentity {

// The SHA-256 (lower-case hex) of the executable `pid` runs; nothing when
// it cannot be read.
std::optional<std::string> ofProcess(int32_t pid);
// The same for this process, read once.
std::optional<std::string> ofThisProcess();

}  // namespace CodeIdentity
}  // namespace vantoro::platform
