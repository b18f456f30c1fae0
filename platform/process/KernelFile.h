#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantoro::platform {

// The small files the kernel writes afresh at each read (/proc, /sys): read
// whole with plain calls, since some are asked for at every read of the
// simulated Mac and streams cost several times as much.
namespace KernelFile {

// The whole file; nothing when it cannot be opened (a process that ended, or
// one whose files this process may not see) or a read fails.
std::optional<std::string> read(const std::filesystem::path& file);

}  // namespace KernelFile
}  // namespace vantoro::platform
