#include "platform/mac/CommandLineTools.h"

#include <cstdlib>

#include "platform/files/BundleInfo.h"

namespace vantoro::platform::CommandLineTools {
namespace {

std::filesystem::path simulatedToolsFolder() {
    if (const char* folder = std::getenv("VANTORO_SIM_TOOLS"); folder && *folder) return folder;
    const auto bundle = BundleInfo::mainURL();
    return bundle ? bundle->parent_path() / "bin" : std::filesystem::path("bin");
}

struct SimulatedTool {
    const char* macPath;
    const char* program;
};

constexpr SimulatedTool kSimulatedTools[] = {{kSoundPlayer, "vantoro-afplay"}, {kProcessSearch, "vantoro-pgrep"}};

}  // namespace

std::filesystem::path executable(const std::filesystem::path& path) {
    for (const auto& tool : kSimulatedTools) {
        if (path == tool.macPath) return simulatedToolsFolder() / tool.program;
    }
    return path;
}

}  // namespace vantoro::platform::CommandLineTools
