#include "platform/process/ProcessEnvironment.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "platform/process/KernelFile.h"

namespace vantoro::platform {

std::optional<ProcessEnvironment> ProcessEnvironment::of(int32_t pid) {
    const std::filesystem::path folder = "/proc/" + std::to_string(pid);
    // Neither can be read once the process has ended (a zombie keeps neither).
    std::error_code error;
    auto workingDirectory = std::filesystem::read_symlink(folder / "cwd", error);
    if (error) return std::nullopt;
    const auto bytes = KernelFile::read(folder / "environ");
    if (!bytes) return std::nullopt;

    ProcessEnvironment environment;
    environment.workingDirectory_ = std::move(workingDirectory);
    // NAME=VALUE entries, each ended by a NUL; the first of a name counts, as getenv finds it.
    for (size_t start = 0; start < bytes->size();) {
        const size_t end = std::min(bytes->find('\0', start), bytes->size());
        const std::string_view entry(bytes->data() + start, end - start);
        if (const size_t equals = entry.find('='); equals != std::string_view::npos) {
            environment.variables_.emplace(entry.substr(0, equals), entry.substr(equals + 1));
        }
        start = end + 1;
    }
    return environment;
}

std::optional<std::string> ProcessEnvironment::variable(const char* name) const {
    const auto found = variables_.find(std::string_view(name));
    if (found == variables_.end()) return std::nullopt;
    return found->second;
}

Directories::EnvironmentLookup ProcessEnvironment::lookup() const {
    return [this](const char* name) { return variable(name); };
}

}  // namespace vantoro::platform
