#include "native/SpacesRuntime/storage/RunPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/files/Directories.h"

namespace vantoro::RunPaths {

std::filesystem::path rootLocation() { return platform::Directories::applicationSupport() / kRootName; }

std::filesystem::path root() {
    const std::filesystem::path path = rootLocation();
    // A root made meanwhile by another process is judged like any other.
    if (!SecureStorage::statNoFollow(path) && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "The Spaces run root could not be created");
    }
    SecureStorage::requirePrivateDirectory(path);
    return path;
}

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
