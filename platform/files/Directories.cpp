#include "platform/files/Directories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vantoro::platform::Directories {
namespace {

std::optional<std::string> absoluteVariable(const EnvironmentLookup& environment, const char* name) {
    auto value = environment(name);
    if (value && value->starts_with('/')) return value;
    return std::nullopt;
}

std::filesystem::path fromEnvironment(const EnvironmentLookup& environment, const char* name, const char* fallbackUnderHome) {
    // XDG says a relative value is invalid and must be ignored.
    if (auto value = absoluteVariable(environment, name)) return *value;
    return home(environment) / fallbackUnderHome;
}

}  // namespace

std::optional<std::string> ownVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::filesystem::path home(const EnvironmentLookup& environment) {
    if (auto value = absoluteVariable(environment, "HOME")) return *value;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::filesystem::path applicationSupport(const EnvironmentLookup& environment) {
    return fromEnvironment(environment, "XDG_DATA_HOME", ".local/share");
}

std::filesystem::path caches() { return fromEnvironment(ownVariable, "XDG_CACHE_HOME", ".cache"); }

std::filesystem::path configuration() { return fromEnvironment(ownVariable, "XDG_CONFIG_HOME", ".config"); }

std::filesystem::path executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

}  // namespace vantoro::platform::Directories
