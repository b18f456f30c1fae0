#pragma once

#include <filesystem>

namespace vantoro::platform {

// The Mac's own command-line tools that the application starts as child
// processes, by the path they have on a Mac.
namespace CommandLineTools {

inline constexpr const char* kSoundPlayer = "/usr/bin/afplay";
inline constexpr const char* kProcessSearch = "/usr/bin/pgrep";

// The executable that runs for the tool at `path`. A tool this system lacks
// is the simulated Mac's, in $VANTORO_SIM_TOOLS when set, else in the "bin"
// folder beside the application bundle, where the build puts it: the sound
// player is "vantoro-afplay", the process search "vantoro-pgrep" (which sees
// only the processes of the same simulated Mac). Any other path is its own.
std::filesystem::path executable(const std::filesystem::path& path);

}  // namespace CommandLineTools
}  // namespace vantoro::platform
