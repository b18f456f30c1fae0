#include "native/App/access/ScreenLockJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string>

#include "platform/encoding/JsonWriter.h"
#include "platform/files/Directories.h"
#include "platform/files/FileDescriptor.h"
#include "platform/tasks/Clock.h"

namespace vantoro::ScreenLockJournal {
namespace {

// Creates `path` and what leads to it, each new directory 0700; an existing one stays as it is.
void createPrivateDirectories(const std::filesystem::path& path) {
    std::filesystem::path walked;
    for (const auto& part : path) {
        walked /= part;
        if (::mkdir(walked.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

// The journal's directory itself, never through a link.
platform::FileDescriptor openDirectory(const std::filesystem::path& path) {
    return platform::FileDescriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The current generation moves aside once it is larger than `limit`.
void rotateWhenFull(const platform::FileDescriptor& directory, int64_t limit) {
    struct stat status {};
    if (::fstatat(directory.get(), fileName, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(status.st_mode) || status.st_size <= limit) return;
    ::unlinkat(directory.get(), rotatedName, 0);
    ::renameat(directory.get(), fileName, directory.get(), rotatedName);
}

}  // namespace

std::optional<std::filesystem::path> directory() {
    const auto support = platform::Directories::applicationSupport();
    if (support.empty()) return std::nullopt;
    return support / directoryName;
}

void append(const nlohmann::ordered_json& event, const std::optional<std::filesystem::path>& path, int64_t limit) {
    if (!path) return;
    nlohmann::ordered_json stamped = event;
    stamped["at"] = platform::Clock::current().wallMilliseconds();
    std::string line;
    try {
        line = platform::JsonWriter::canonical(stamped) + "\n";
    } catch (const std::exception&) {
        return;
    }
    createPrivateDirectories(*path);
    const platform::FileDescriptor directory = openDirectory(*path);
    if (!directory) return;
    rotateWhenFull(directory, limit);
    const platform::FileDescriptor file(
        ::openat(directory.get(), fileName, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!file) return;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    (void)file.writeAll({std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size())});
}

}  // namespace vantoro::ScreenLockJournal
