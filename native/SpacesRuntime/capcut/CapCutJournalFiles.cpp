#include "native/SpacesRuntime/capcut/CapCutJournalFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"
#include "platform/encoding/Sha256.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::CapCutJournalFiles {
namespace {

using Case = CapCutRefreshFailure::Case;
namespace DurableFile = platform::DurableFile;

[[noreturn]] void fail(Case value) { throw CapCutRefreshFailure(value); }

// A file that opens is judged by its status; one that does not open is held.
DurableFile::OpenedFile openForReading(const std::filesystem::path& file) {
    std::optional<DurableFile::OpenedFile> opened;
    try {
        opened = DurableFile::openRegular(file);
    } catch (const platform::DurableFileError& error) {
        fail(error.step() == platform::DurableFileError::Step::open ? Case::held : Case::storage);
    }
    if (!opened) fail(Case::held);
    return std::move(*opened);
}

std::string readToEnd(int descriptor) {
    std::string bytes;
    char chunk[4096];
    while (true) {
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "A CapCut journal file could not be read");
        }
        if (count == 0) return bytes;
        bytes.append(chunk, static_cast<size_t>(count));
    }
}

// The directory's own name is durable in its parent.
void syncParent(const std::filesystem::path& directory) {
    try {
        DurableFile::syncDirectory(DurableFile::openDirectory(directory.parent_path(), DurableFile::DirectoryLink::follow));
    } catch (const platform::DurableFileError&) {
        fail(Case::storage);
    }
}

}  // namespace

void privateDirectory(const std::filesystem::path& directory) {
    try {
        SecureStorage::requirePrivateDirectory(directory);
    } catch (const JournalError&) {
        fail(Case::storage);
    }
}

void createDirectory(const std::filesystem::path& directory) {
    struct stat status {};
    if (::lstat(directory.c_str(), &status) != 0) {
        if (errno != ENOENT) fail(Case::storage);
        if (::mkdir(directory.c_str(), 0700) != 0) {
            throw std::system_error(errno, std::generic_category(), "A CapCut journal directory could not be created");
        }
        syncParent(directory);
    }
    privateDirectory(directory);
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes, const SecureStorage::Checkpoint& checkpoint) {
    if (bytes.size() > kRecordLimit) fail(Case::storage);
    privateDirectory(file.parent_path());
    try {
        SecureStorage::createOnce(
            file, bytes,
            SecureStorage::CreateFailures{JournalError::Case::unsafeStorage, JournalError::Case::durability,
                                          JournalError::Case::durability, JournalError::Case::unsafeStorage},
            checkpoint);
    } catch (const JournalError&) {
        fail(Case::storage);
    }
}

std::string boundedBytes(const std::filesystem::path& file, size_t limit) {
    const auto opened = openForReading(file);
    if (!SecureStorage::isPrivateFile(opened.status, limit) || opened.status.st_size < 1) fail(Case::storage);
    std::string bytes = readToEnd(opened.descriptor.get());
    if (bytes.size() != static_cast<size_t>(opened.status.st_size)) fail(Case::storage);
    return bytes;
}

bool canonicalId(const std::string& text) {
    const auto parsed = platform::Uuid::parse(text);
    return parsed && parsed->string() == text;
}

std::string sha(std::string_view bytes) { return platform::Sha256::hex(bytes); }

}  // namespace vantoro::CapCutJournalFiles
