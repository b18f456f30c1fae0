#include "native/App/input/AcceptanceResultFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <system_error>

namespace vantoro::input {

std::optional<AcceptanceResultFile> AcceptanceResultFile::create(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return std::nullopt;
    return AcceptanceResultFile(platform::FileDescriptor(descriptor));
}

void AcceptanceResultFile::append(const nlohmann::json& result) const {
    // nlohmann keeps object keys sorted, so the compact dump is the sorted form.
    const std::string line = result.dump() + "\n";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    if (const auto error = descriptor_.writeAll({bytes})) throw std::system_error(error, "result file write");
    if (::fsync(descriptor_.get()) != 0) throw std::system_error(errno, std::generic_category(), "result file sync");
}

}  // namespace vantoro::input
