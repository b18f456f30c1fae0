#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vantoro::SelfRepair {

// The whole file, read loosely (the self-repair judges records without their
// owners' own checks); nothing when it cannot be read or is over `limit` bytes.
std::optional<std::string> readRecordFile(const std::filesystem::path& file, size_t limit);

}  // namespace vantoro::SelfRepair
