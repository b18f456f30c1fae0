#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vantoro::SelfRepair {

// The whole file, read loosely (the self-repair judges records without their
// owners' own checks), opened without following a link or blocking; nothing
// when it cannot be read, is not a regular file or is over `limit` bytes.
std::optional<std::string> readRecordFile(const std::filesystem::path& file, size_t limit);
// Something (a link included, never followed) is at `path`; false when that cannot be told.
bool recordExists(const std::filesystem::path& path);

}  // namespace vantoro::SelfRepair
