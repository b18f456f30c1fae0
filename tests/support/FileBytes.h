#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vantoro::testing {

// The whole content of a file, empty when it cannot be read.
inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the content of the file at `path` with `bytes`.
inline void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace vantoro::testing
