#include "native/SpacesRuntime/RunPaths.h"

#include "platform/Directories.h"

namespace vantoro::RunPaths {

std::filesystem::path rootLocation() { return platform::Directories::applicationSupport() / kRootName; }

std::filesystem::path standardized(const std::filesystem::path& path) {
    std::filesystem::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

bool sameLocation(const std::filesystem::path& a, const std::filesystem::path& b) { return standardized(a) == standardized(b); }

std::vector<std::filesystem::path> runEntries(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.path().filename() == kEffectLockName) continue;
        entries.push_back(entry.path());
    }
    return entries;
}

}  // namespace vantoro::RunPaths
