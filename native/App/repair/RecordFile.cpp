#include "native/App/repair/RecordFile.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"

namespace vantoro::SelfRepair {

std::optional<std::string> readRecordFile(const std::filesystem::path& file, size_t limit) {
    // The scan runs on the main thread: a link is not followed and a FIFO in a
    // record's place is refused at once, both read as "cannot be read".
    std::optional<platform::DurableFile::OpenedFile> opened;
    try {
        opened = platform::DurableFile::openRegular(file);
    } catch (const platform::DurableFileError&) {
        return std::nullopt;
    }
    if (!opened) return std::nullopt;
    std::string bytes(limit + 1, '\0');
    size_t used = 0;
    while (used <= limit) {
        const ssize_t count = ::read(opened->descriptor.get(), bytes.data() + used, limit + 1 - used);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        used += static_cast<size_t>(count);
    }
    if (used > limit) return std::nullopt;
    bytes.resize(used);
    return bytes;
}

bool recordExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

}  // namespace vantoro::SelfRepair
