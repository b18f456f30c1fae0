#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace vantoro::platform {

// The one JSON parser of every outside byte: stored files, pipes, the
// network, pasted links and the simulated Mac's state.
//
// The parser itself does not recurse, but copying, comparing or writing a
// parsed value does, so nesting is bounded where the bytes come in: a
// document whose arrays and objects nest more than `maxNesting` deep is
// refused like malformed text, and JsonWriter refuses the same depth.
namespace JsonReader {

inline constexpr int maxNesting = 512;

// One JSON document. Malformed text or nesting deeper than `maxNesting`
// throws nlohmann::json::parse_error; a number too large for a double throws
// the parser's out_of_range error (both are nlohmann::json::exception).
nlohmann::json parse(std::string_view text);
nlohmann::ordered_json parseOrdered(std::string_view text);

}  // namespace JsonReader
}  // namespace vantoro::platform
