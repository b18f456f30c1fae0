#include "tests/fuzz/support/FuzzInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace vantoro::fuzz {

std::string_view textOf(const uint8_t* data, size_t size) {
    return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string_view> partsOf(std::string_view input) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t end = input.find('\0'); end != std::string_view::npos; end = input.find('\0', start)) {
        parts.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(input.substr(start));
    return parts;
}

std::string_view partAt(const std::vector<std::string_view>& parts, size_t index) {
    return index < parts.size() ? parts[index] : std::string_view();
}

void writePrivate(const std::filesystem::path& file, std::string_view bytes) {
    ::mkdir(file.parent_path().c_str(), 0700);
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) throw std::runtime_error("cannot write the fuzz input's file " + file.string());
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count <= 0) break;
        written += static_cast<size_t>(count);
    }
    ::close(descriptor);
    if (written != bytes.size()) throw std::runtime_error("cannot write the fuzz input's file " + file.string());
}

void writePrivateUnlessEmpty(const std::filesystem::path& file, std::string_view bytes) {
    if (!bytes.empty()) writePrivate(file, bytes);
}

}  // namespace vantoro::fuzz
