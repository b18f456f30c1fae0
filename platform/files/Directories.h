#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vantoro::platform {

// Where the application keeps its files. The user's Application Support and
// Caches are the XDG data and cache directories; every call reads the
// environment again, so tests can point HOME and XDG_* at a temporary folder.
namespace Directories {

// One variable of a process's environment, nothing when it is unset: this
// process's own, or another's as it reads them, so that the folders another
// process of the application uses are found the same way as this one's.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
// This process's environment as it stands now.
std::optional<std::string> ownVariable(const char* name);

// $HOME when it is absolute, else this user's home in the user database.
std::filesystem::path home(const EnvironmentLookup& environment = ownVariable);
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path applicationSupport(const EnvironmentLookup& environment = ownVariable);
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path caches();
// $XDG_CONFIG_HOME, else ~/.config (where the user defaults live).
std::filesystem::path configuration();
// The running executable.
std::filesystem::path executable();

}  // namespace Directories
}  // namespace vantoro::platform
