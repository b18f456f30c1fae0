#include "native/SpacesRuntime/storage/SecureStorage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vantoro::SecureStorage {
namespace {

[[noreturn]] void fail(JournalError::Case value) { throw JournalError(value); }

// Closes a descriptor on every path out of a scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor to the caller, who closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool sameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The file read is the one that was opened and it did not change meanwhile.
void confirmStable(int fd, const std::filesystem::path& file, const struct stat& opened, size_t count) {
    struct stat after {};
    struct stat path {};
    if (::fstat(fd, &after) != 0 || ::lstat(file.c_str(), &path) != 0) fail(JournalError::Case::unresolved);
    const auto size = static_cast<off_t>(count);
    const bool same = opened.st_size == size && after.st_dev == opened.st_dev && after.st_ino == opened.st_ino &&
                      after.st_mode == opened.st_mode && after.st_uid == opened.st_uid && after.st_size == size &&
                      after.st_nlink == 1 && sameTime(after.st_mtim, opened.st_mtim) && sameTime(after.st_ctim, opened.st_ctim) &&
                      path.st_dev == after.st_dev && path.st_ino == after.st_ino && path.st_mode == after.st_mode &&
                      path.st_uid == after.st_uid && path.st_size == size && path.st_nlink == 1;
    if (!same) fail(JournalError::Case::unresolved);
}

void writeAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count <= 0) fail(JournalError::Case::durability);
        written += static_cast<size_t>(count);
    }
}

void syncDirectory(const std::filesystem::path& directory, const Checkpoint& checkpoint) {
    Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) fail(JournalError::Case::durability);
    if (checkpoint) checkpoint("directorySync");
    if (::fsync(fd.get()) != 0) fail(JournalError::Case::durability);
}

}  // namespace

std::optional<struct stat> statNoFollow(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) return status;
    if (errno == ENOENT) return std::nullopt;
    fail(JournalError::Case::unsafeStorage);
}

bool isPrivateDirectory(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

bool isPrivateFile(const struct stat& status, size_t limit) {
    return S_ISREG(status.st_mode) && status.st_uid == ::getuid() && status.st_nlink == 1 && (status.st_mode & 077) == 0 &&
           status.st_size >= 0 && static_cast<size_t>(status.st_size) <= limit;
}

void requirePrivateDirectory(const std::filesystem::path& directory) {
    const auto status = statNoFollow(directory);
    if (!status || !isPrivateDirectory(*status)) fail(JournalError::Case::unsafeStorage);
}

std::optional<std::string> read(const std::filesystem::path& file, const ReadPolicy& policy) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) return std::nullopt;
        fail(JournalError::Case::unsafeStorage);
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !isPrivateFile(opened, policy.limit)) fail(JournalError::Case::unsafeStorage);
    std::string bytes;
    std::string chunk(policy.chunk, '\0');
    while (true) {
        const ssize_t count = ::read(fd.get(), chunk.data(), chunk.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(policy.readFailure);
        }
        if (count == 0) break;
        if (bytes.size() + static_cast<size_t>(count) > policy.limit) fail(policy.overLimit);
        bytes.append(chunk.data(), static_cast<size_t>(count));
    }
    if (policy.confirmStable) confirmStable(fd.get(), file, opened, bytes.size());
    return bytes;
}

void replace(const std::filesystem::path& directory, const std::string& name, const std::string& temporaryName,
             std::string_view bytes, const Checkpoint& checkpoint) {
    const std::filesystem::path temporary = directory / temporaryName;
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) fail(JournalError::Case::durability);
    try {
        if (checkpoint) checkpoint("beforeWrite");
        writeAll(fd.get(), bytes);
        if (checkpoint) checkpoint("fileSync");
        if (::fsync(fd.get()) != 0) fail(JournalError::Case::durability);
        if (checkpoint) checkpoint("rename");
        if (::rename(temporary.c_str(), (directory / name).c_str()) != 0) fail(JournalError::Case::durability);
        syncDirectory(directory, checkpoint);
    } catch (...) {
        fd.reset();
        ::unlink(temporary.c_str());
        throw;
    }
}

void createOnce(const std::filesystem::path& file, std::string_view bytes, const CreateFailures& failures) {
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) fail(failures.create);
    try {
        writeAll(fd.get(), bytes);
    } catch (const JournalError&) {
        fail(failures.write);
    }
    if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) fail(failures.write);
    try {
        syncDirectory(file.parent_path(), {});
    } catch (const JournalError&) {
        fail(failures.directory);
    }
}

}  // namespace vantoro::SecureStorage
