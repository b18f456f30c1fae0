#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantoro::UpdateArchive {

inline constexpr const char* sizeDiffersText = "Update size differs from the verified release.";
inline constexpr const char* bytesDifferText = "Update bytes differ from the verified release.";
// The archive is hashed from the file in pieces of at most this size, never held whole.
inline constexpr size_t chunkBytes = 1'048'576;

// Reads `archive` to its end: MacError::message(sizeDiffersText) as soon
// as it holds more than `bytes`; MacError::message(bytesDifferText) when
// its size falls short or its SHA-256 (lower-case hex) is not `sha256`.
// File errors pass through.
void verify(const std::filesystem::path& archive, int64_t bytes, const std::string& sha256);

}  // namespace vantoro::UpdateArchive
