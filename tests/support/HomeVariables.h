#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vantoro::testing {

// The environment that makes `home` the home a process writes under: HOME and
// the XDG folders the application uses (its settings, its Application Support
// and the simulated Mac's default state, its caches).
inline std::vector<std::pair<std::string, std::string>> homeVariables(const std::filesystem::path& home) {
    return {{"HOME", home.string()},
            {"XDG_DATA_HOME", (home / ".local/share").string()},
            {"XDG_CACHE_HOME", (home / ".cache").string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()}};
}

}  // namespace vantoro::testing
