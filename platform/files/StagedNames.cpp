#include "platform/files/StagedNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/encoding/Uuid.h"
#include "platform/files/DurableFileError.h"
#include "platform/files/DurableFileOperations.h"

namespace vantoro::platform::StagedNames {
namespace {

using Step = DurableFileError::Step;
using FolderIdentity = std::pair<dev_t, ino_t>;

[[noreturn]] void failClean(int error) { throw DurableFileError(Step::clean, {error, std::generic_category()}); }

// The staging folders this process has cleared; a forked child starts again.
struct Cleared {
    std::mutex lock;
    pid_t process = 0;
    std::set<FolderIdentity> folders;
};

Cleared& cleared() {
    static Cleared instance;
    return instance;
}

// This process's id, asked of the system once and again in a forked child:
// every publish names its file by it, and the call is not free.
pid_t ownId() {
    static pid_t id = [] {
        ::pthread_atfork(nullptr, nullptr, [] { id = ::getpid(); });
        return ::getpid();
    }();
    return id;
}

bool writerGone(pid_t writer) { return writer == ownId() || (::kill(writer, 0) != 0 && errno == ESRCH); }

// The folder's names, read through a descriptor of its own.
std::vector<std::string> namesIn(const FileDescriptor& folder) {
    const int listing = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) failClean(errno);
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        const int error = errno;
        ::close(listing);
        failClean(error);
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(entries);
    if (error != 0) failClean(error);
    return names;
}

void removeGoneWriters(const FileDescriptor& staging) {
    for (const auto& name : namesIn(staging)) {
        const auto writer = writerOf(name);
        if (writer && !writerGone(*writer)) continue;
        if (DurableFileOperations::current().removeName(staging.get(), name.c_str()) != 0 && errno != ENOENT) failClean(errno);
    }
}

}  // namespace

std::string fresh() { return std::to_string(ownId()) + "-" + Uuid::random().string(); }

std::optional<pid_t> writerOf(std::string_view name) {
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || !Uuid::parse(name.substr(dash + 1))) return std::nullopt;
    pid_t writer = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, writer);
    if (error != std::errc() || end != name.data() + dash || writer <= 0) return std::nullopt;
    return writer;
}

void clearGoneWritersOnce(const StagingFolder& staging) {
    auto& state = cleared();
    const std::lock_guard guard(state.lock);
    if (state.process != ownId()) {
        state.process = ownId();
        state.folders.clear();
    }
    const FolderIdentity folder{staging.device(), staging.inode()};
    if (state.folders.contains(folder)) return;
    removeGoneWriters(staging.descriptor());
    state.folders.insert(folder);
}

}  // namespace vantoro::platform::StagedNames
