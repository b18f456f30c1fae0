#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/encoding/Uuid.h"

namespace vantoro::platform {

// Strict readers and the shared writers of the stored records' JSON fields.
// Every reader throws DecodingError: a missing key, a value of another JSON
// type, an integer outside its field's range (a fraction or a string never
// passes for an integer), a UUID or base64 text that does not parse. Keys a
// record does not know are ignored by the records themselves.
namespace JsonFields {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses one JSON document; malformed text, or nesting deeper than
// platform::JsonReader::maxNesting, is a DecodingError.
Json parse(std::string_view text);

// The object `value` must be; otherwise a DecodingError naming `what`.
const Json& object(const Json& value, const char* what);
const Json& array(const Json& value, const char* what);
// The value under `key`, which must be present (and not null).
const Json& required(const Json& object, const char* key);
// The value under `key`, or nullptr when the key is absent or null.
const Json* optional(const Json& object, const char* key);

uint8_t uint8(const Json& value);
uint32_t uint32(const Json& value);
int32_t int32(const Json& value);
uint64_t uint64(const Json& value);
int64_t int64(const Json& value);
bool boolean(const Json& value);
double number(const Json& value);
std::string string(const Json& value);
platform::Uuid uuid(const Json& value);
// Standard base64 with padding; returned as raw bytes.
std::string bytes(const Json& value);

std::set<uint64_t> uint64Set(const Json& value);
// An array of unsigned 64-bit integers, in its order.
std::vector<uint64_t> uint64List(const Json& value);
std::set<uint32_t> uint32Set(const Json& value);
// A JSON object of string to signed 64-bit integer.
std::map<std::string, int64_t> int64Map(const Json& value);
// A JSON object of string to string.
std::map<std::string, std::string> stringMap(const Json& value);

// Writers of the forms these readers accept.
std::string uuidText(const platform::Uuid& value);
std::string base64(std::string_view bytes);
OrderedJson array(const std::set<uint64_t>& values);
OrderedJson array(const std::set<uint32_t>& values);
OrderedJson object(const std::map<std::string, int64_t>& values);
OrderedJson object(const std::map<std::string, std::string>& values);

// Encodes/decodes a std::optional member: absent keys are left out.
template <typename T, typename Encode>
void putOptional(OrderedJson& out, const char* key, const std::optional<T>& value, Encode encode) {
    if (value) out[key] = encode(*value);
}

}  // namespace JsonFields
}  // namespace vantoro::platform
