#include "native/SpacesRuntime/storage/SecureStorage.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/CurrentUser.h"
#include "platform/files/DurableFileError.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/StagingFolder.h"

namespace vantoro::SecureStorage {
namespace {

using platform::DurableFileError;
using platform::FileDescriptor;
namespace DurableFile = platform::DurableFile;

[[noreturn]] void fail(JournalError::Case value) { throw JournalError(value); }

// What `work` returns; a durable-file step it fails becomes JournalError `failure`, with the step's description.
template <typename Work>
decltype(auto) asJournalError(JournalError::Case failure, Work&& work) {
    try {
        return work();
    } catch (const DurableFileError& error) {
        throw JournalError(failure, error.what());
    }
}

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

// The file opened without following a link or blocking; nothing when absent.
std::optional<DurableFile::OpenedFile> openPrivateFile(const std::filesystem::path& file, size_t limit) {
    auto opened = asJournalError(JournalError::Case::unsafeStorage, [&] { return DurableFile::openRegular(file); });
    if (opened && !isPrivateFile(opened->status, limit)) fail(JournalError::Case::unsafeStorage);
    return opened;
}

// The staging folder, made private when missing and refused unless private.
platform::StagingFolder openStaging(const std::filesystem::path& folder, JournalError::Case failure) {
    return asJournalError(failure, [&] { return platform::StagingFolder::open(folder); });
}

// The kept staging folder, opened or checked again; JournalError::durability when it cannot be used.
const platform::StagingFolder& useStaging(platform::KeptStagingFolder& staging, const std::filesystem::path& folder) {
    return asJournalError(JournalError::Case::durability,
                          [&]() -> const platform::StagingFolder& { return staging.use(folder); });
}

// Moves `bytes` over `file` in `directory` through `staging`; every failure is JournalError::durability.
void publishReplacing(const platform::StagingFolder& staging, const FileDescriptor& directory, const std::filesystem::path& file,
                      std::string_view bytes, const Checkpoint& checkpoint) {
    asJournalError(JournalError::Case::durability, [&] {
        DurableFile::publish(staging, directory, file.filename().string(), bytes, DurableFile::Publish::replace, checkpoint);
    });
}

// The directory a write-once file goes to; a missing one or a link is `failure`.
FileDescriptor openTarget(const std::filesystem::path& directory, JournalError::Case failure) {
    return asJournalError(failure, [&] { return DurableFile::openDirectory(directory); });
}

JournalError::Case publishFailure(DurableFileError::Step step, const CreateFailures& failures) {
    using Step = DurableFileError::Step;
    switch (step) {
        case Step::create:
        case Step::rename: return failures.create;
        case Step::write:
        case Step::fileSync:
        case Step::close: return failures.write;
        case Step::directorySync: return failures.directory;
        case Step::open:
        case Step::fileType:
        case Step::clean: return failures.staging;
    }
    return failures.write;
}

}  // namespace

std::optional<struct stat> statNoFollow(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) return status;
    if (errno == ENOENT) return std::nullopt;
    fail(JournalError::Case::unsafeStorage);
}

bool isPrivateDirectory(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == platform::CurrentUser::id() && (status.st_mode & 077) == 0;
}

bool isPrivateFile(const struct stat& status, size_t limit) {
    return S_ISREG(status.st_mode) && status.st_uid == platform::CurrentUser::id() && status.st_nlink == 1 &&
           (status.st_mode & 077) == 0 && status.st_size >= 0 && static_cast<size_t>(status.st_size) <= limit;
}

void requirePrivateDirectory(const std::filesystem::path& directory) {
    const auto status = statNoFollow(directory);
    if (!status || !isPrivateDirectory(*status)) fail(JournalError::Case::unsafeStorage);
}

std::filesystem::path stagingFolder(const std::filesystem::path& directory) {
    return directory.parent_path().parent_path() / kStagingName;
}

std::optional<std::string> read(const std::filesystem::path& file, const ReadPolicy& policy) {
    const auto opened = openPrivateFile(file, policy.limit);
    if (!opened) return std::nullopt;
    const int fd = opened->descriptor.get();
    // One request sized from the file's status, plus a byte that shows a
    // file grown since: a journal is read back whole before every commit, so
    // its bytes arrive in one call and the next finds the end. Bytes beyond
    // the status's size are read on in chunks, up to the limit.
    std::string bytes(std::min(static_cast<size_t>(opened->status.st_size), policy.limit) + 1, '\0');
    size_t used = 0;
    while (true) {
        if (used == bytes.size()) bytes.resize(used + policy.chunk);
        const ssize_t count = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(policy.readFailure);
        }
        if (count == 0) break;
        if (used + static_cast<size_t>(count) > policy.limit) fail(policy.overLimit);
        used += static_cast<size_t>(count);
    }
    bytes.resize(used);
    if (policy.confirmStable) confirmStable(fd, file, opened->status, bytes.size());
    return bytes;
}

void replace(const std::filesystem::path& file, std::string_view bytes, const std::filesystem::path& staging,
             const Checkpoint& checkpoint) {
    const FileDescriptor directory = openTarget(file.parent_path(), JournalError::Case::durability);
    publishReplacing(openStaging(staging, JournalError::Case::durability), directory, file, bytes, checkpoint);
}

void replace(const std::filesystem::path& file, std::string_view bytes, platform::KeptStagingFolder& staging,
             const Checkpoint& checkpoint) {
    const FileDescriptor directory = openTarget(file.parent_path(), JournalError::Case::durability);
    publishReplacing(useStaging(staging, stagingFolder(file.parent_path())), directory, file, bytes, checkpoint);
}

void createOnce(const std::filesystem::path& file, std::string_view bytes, const CreateFailures& failures,
                const Checkpoint& checkpoint) {
    const FileDescriptor directory = openTarget(file.parent_path(), failures.create);
    const platform::StagingFolder staging = openStaging(stagingFolder(file.parent_path()), failures.staging);
    try {
        DurableFile::publish(staging, directory, file.filename().string(), bytes, DurableFile::Publish::once, checkpoint);
    } catch (const DurableFileError& error) {
        throw JournalError(publishFailure(error.step(), failures), error.what());
    }
}

}  // namespace vantoro::SecureStorage
