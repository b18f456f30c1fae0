#include "platform/files/Directories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vantoro::platform::Directories {
namespace {

std::filesystem::path fromEnvironment(const char* name, const char* fallbackUnderHome) {
    const char* value = std::getenv(name);
    // XDG says a relative value is invalid and must be ignored.
    if (value && value[0] == '/') return value;
    return home() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path home() {
    if (const char* value = std::getenv("HOME"); value && value[0] == '/') return value;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::filesystem::path applicationSupport() { return fromEnvironment("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path caches() { return fromEnvironment("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path configuration() { return fromEnvironment("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

}  // namespace vantoro::platform::Directories
