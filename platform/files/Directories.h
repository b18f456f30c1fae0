#pragma once

#include <filesystem>

namespace vantoro::platform {

// Where the application keeps its files. The user's Application Support and
// Caches are the XDG data and cache directories; every call reads the
// environment again, so tests can point HOME and XDG_* at a temporary folder.
namespace Directories {

std::filesystem::path home();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path applicationSupport();
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path caches();
// $XDG_CONFIG_HOME, else ~/.config (where the user defaults live).
std::filesystem::path configuration();
// The running executable.
std::filesystem::path executable();

}  // namespace Directories
}  // namespace vantoro::platform
