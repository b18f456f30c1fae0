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

}  // namespace

std::filesystem::path executable(const std::filesystem::path& path) {
    if (path == kSoundPlayer) return simulatedToolsFolder() / "vantoro-afplay";
    return path;
}

}  // namespace vantoro::platform::CommandLineTools
