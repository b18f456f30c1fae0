#include "native/App/repair/RecordFile.h"

#include <fstream>

namespace vantoro::SelfRepair {

std::optional<std::string> readRecordFile(const std::filesystem::path& file, size_t limit) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes(limit + 1, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(limit + 1));
    if (stream.bad() || static_cast<size_t>(stream.gcount()) > limit) return std::nullopt;
    bytes.resize(static_cast<size_t>(stream.gcount()));
    return bytes;
}

}  // namespace vantoro::SelfRepair
