#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro::cli::ArgumentShapes {

// 8-4-4-4-12 hexadecimal digits, either case.
bool isUuid(const std::string& text);
// A UUID written exactly as its own upper-case form: the name of every run
// directory, so a lower-case spelling is refused rather than looked up.
bool isCanonicalRunIdentifier(const std::string& text);
// A decimal unsigned 32-bit number with an optional leading "+", not 0.
std::optional<uint32_t> displayNumber(const std::string& text);
// A decimal unsigned 64-bit number with an optional leading "+", not 0.
std::optional<uint64_t> nonzeroDecimal(const std::string& text);
bool isAbsolutePath(const std::string& text);

}  // namespace vantoro::cli::ArgumentShapes
