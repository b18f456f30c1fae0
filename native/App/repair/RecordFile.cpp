#include "native/App/repair/RecordFile.h"

#include <unistd.h>

#include <algorithm>
#include <array>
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
    // The string grows with what the file holds: the limit is a bound, never
    // an allocation (a run journal's limit is 64 MiB, its file a few KiB).
    std::array<char, 16'384> chunk;
    std::string bytes;
    while (bytes.size() <= limit) {
        const size_t wanted = std::min(chunk.size(), limit + 1 - bytes.size());
        const ssize_t count = ::read(opened->descriptor.get(), chunk.data(), wanted);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        bytes.append(chunk.data(), static_cast<size_t>(count));
    }
    if (bytes.size() > limit) return std::nullopt;
    return bytes;
}

bool recordExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

}  // namespace vantoro::SelfRepair
