#pragma once

#include <filesystem>
#include <string_view>

namespace vantoro {

// The files an automatic retirement leaves in a run while it is under way:
// the prefix followed by a UUID. The run's journal admits them beside its own
// files, and both read them with the strict receipt read.
namespace PendingRetirementFiles {

inline constexpr std::string_view kPrefix = ".automatic-retirement-pending-";

// A pending file's name: the prefix followed by a UUID.
bool isName(std::string_view name);
// Reads every pending file of `directory` with the strict receipt read; its
// error is thrown, the bytes are dropped. A listing error passes through.
void validateAll(const std::filesystem::path& directory);

}  // namespace PendingRetirementFiles
}  // namespace vantoro
