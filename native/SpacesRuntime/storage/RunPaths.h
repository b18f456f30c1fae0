#pragma once

#include <filesystem>
#include <vector>

namespace vantoro {

// Where the Spaces runs live and how their locations are compared. The run
// root holds ".effect-lock" and one directory per run, nothing else.
namespace RunPaths {

inline constexpr const char* kRootName = "VantoroNativeSpaces";
inline constexpr const char* kEffectLockName = ".effect-lock";

// "VantoroNativeSpaces" in this user's Application Support; not created.
std::filesystem::path rootLocation();
// The run root, created (0700, without intermediate directories) when absent;
// its creation error is thrown as std::system_error. JournalError::
// unsafeStorage unless it is a directory (not a link) of this user without
// group or other bits.
std::filesystem::path root();

// "." and ".." removed and no trailing separator; links are not resolved.
std::filesystem::path standardized(const std::filesystem::path& path);
bool sameLocation(const std::filesystem::path& a, const std::filesystem::path& b);

// Every entry of the root (hidden ones included) except ".effect-lock", in
// listing order. A listing failure throws std::filesystem::filesystem_error.
std::vector<std::filesystem::path> runEntries(const std::filesystem::path& root);

}  // namespace RunPaths
}  // namespace vantoro
