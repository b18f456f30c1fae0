#include "platform/process/ProcessEnvironment.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/files/FileDescriptor.h"

namespace vantoro::platform {
namespace {

// The whole file; nothing when it cannot be opened or a read fails (the
// kernel checks at the open whether this process may see another's environment).
std::optional<std::string> readWhole(const std::filesystem::path& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            return bytes;
        } else if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

}  // namespace

std::optional<ProcessEnvironment> ProcessEnvironment::of(int32_t pid) {
    const std::filesystem::path folder = "/proc/" + std::to_string(pid);
    // Neither can be read once the process has ended (a zombie keeps neither).
    std::error_code error;
    auto workingDirectory = std::filesystem::read_symlink(folder / "cwd", error);
    if (error) return std::nullopt;
    const auto bytes = readWhole(folder / "environ");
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
