#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vantoro::fuzz {

// A fuzz target's input as text.
std::string_view textOf(const uint8_t* data, size_t size);
// The input cut at every NUL byte: the files, lines or arguments of a target
// that reads several at once (none of them holds a NUL of its own).
std::vector<std::string_view> partsOf(std::string_view input);
// The part at `index`, empty past the end.
std::string_view partAt(const std::vector<std::string_view>& parts, size_t index);
// Writes `bytes` as `file`, private to this user (0600) as every stored
// record is, in a directory made private (0700) when missing.
void writePrivate(const std::filesystem::path& file, std::string_view bytes);
// The same for a part that is not empty; an empty part leaves its file out.
void writePrivateUnlessEmpty(const std::filesystem::path& file, std::string_view bytes);

}  // namespace vantoro::fuzz
