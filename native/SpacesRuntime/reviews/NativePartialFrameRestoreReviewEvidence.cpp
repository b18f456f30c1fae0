// The incident's evidence files: outside the run directory, shared with other
// readers, so read under their own rule rather than the receipts' private one.
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"

namespace vantoro::NativePartialFrameRestoreReview {
namespace {

using Case = JournalError::Case;

constexpr size_t kChunk = 8192;
constexpr mode_t kGroupOrOtherWrite = 022;

// A regular file of this user, one link, that nobody else may change, within the limit.
bool sharedReadOnly(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_uid == ::getuid() && status.st_nlink == 1 &&
           (status.st_mode & kGroupOrOtherWrite) == 0 && status.st_size >= 0 &&
           static_cast<size_t>(status.st_size) <= kEvidenceLimit;
}

platform::DurableFile::OpenedFile openEvidence(const std::filesystem::path& file) {
    std::optional<platform::DurableFile::OpenedFile> opened;
    try {
        opened = platform::DurableFile::openRegular(file);
    } catch (const platform::DurableFileError& error) {
        throw JournalError(Case::unsafeStorage, error.what());
    }
    JournalError::require(opened.has_value() && sharedReadOnly(opened->status), Case::unsafeStorage);
    return std::move(*opened);
}

}  // namespace

std::string readEvidence(const std::filesystem::path& file) {
    JournalError::require(ReceiptFiles::reachedWithoutLinks(file), Case::unsafeStorage);
    const platform::DurableFile::OpenedFile opened = openEvidence(file);
    std::string bytes;
    std::string chunk(kChunk, '\0');
    for (;;) {
        const ssize_t count = ::read(opened.descriptor.get(), chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw std::system_error(errno, std::generic_category(), "reading evidence");
        if (count == 0) return bytes;
        // The file grew after its status was read.
        JournalError::require(bytes.size() + static_cast<size_t>(count) <= kEvidenceLimit, Case::bound);
        bytes.append(chunk.data(), static_cast<size_t>(count));
    }
}

std::map<std::string, std::string> evidence(const Incident& incident) {
    std::map<std::string, std::string> files;
    for (const auto& [name, pin] : incident.evidencePins) {
        std::string bytes = readEvidence(incident.evidenceRoot / name);
        JournalError::require(ReceiptFiles::hash(bytes) == pin, Case::invalidProof);
        files.emplace(name, std::move(bytes));
    }
    return files;
}

}  // namespace vantoro::NativePartialFrameRestoreReview
