#include "native/App/repair/UpdateArchive.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "native/App/pairing/MacError.h"
#include "platform/encoding/Sha256.h"
#include "platform/files/DurableFile.h"

namespace vantoro::UpdateArchive {

void verify(const std::filesystem::path& archive, int64_t bytes, const std::string& sha256) {
    auto opened = platform::DurableFile::openRegular(archive);
    if (!opened) throw std::system_error(ENOENT, std::generic_category(), "Could not open " + archive.string());
    platform::Sha256::Hasher hasher;
    std::vector<uint8_t> chunk(chunkBytes);
    int64_t total = 0;
    for (;;) {
        const ssize_t count = ::read(opened->descriptor.get(), chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw std::system_error(errno, std::generic_category(), "Could not read " + archive.string());
        if (count == 0) break;
        hasher.update(std::span(chunk.data(), static_cast<size_t>(count)));
        total += count;
        if (total > bytes) throw MacError::message(sizeDiffersText);
    }
    if (total != bytes || platform::Sha256::toHex(hasher.finish()) != sha256) throw MacError::message(bytesDifferText);
}

}  // namespace vantoro::UpdateArchive
