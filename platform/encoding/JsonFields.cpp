#include "platform/encoding/JsonFields.h"

#include <limits>
#include <span>

#include "platform/encoding/DecodingError.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/JsonReader.h"

namespace vantoro::platform::JsonFields {
namespace {

[[noreturn]] void fail(const std::string& message) { throw DecodingError(message); }

// The value as a signed or unsigned integer; a float is never an integer.
template <typename T>
T integer(const Json& value) {
    if (value.is_number_unsigned()) {
        const uint64_t raw = value.get<uint64_t>();
        if (raw > static_cast<uint64_t>(std::numeric_limits<T>::max())) fail("An integer is out of its range.");
        return static_cast<T>(raw);
    }
    if (value.is_number_integer()) {
        const int64_t raw = value.get<int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (raw < 0 || static_cast<uint64_t>(raw) > std::numeric_limits<T>::max()) fail("An integer is out of its range.");
        } else {
            if (raw < std::numeric_limits<T>::min() || raw > std::numeric_limits<T>::max()) fail("An integer is out of its range.");
        }
        return static_cast<T>(raw);
    }
    fail("A value is not an integer.");
}

}  // namespace

Json parse(std::string_view text) {
    try {
        return platform::JsonReader::parse(text);
    } catch (const Json::exception& error) {
        fail(std::string("Malformed JSON: ") + error.what());
    }
}

const Json& object(const Json& value, const char* what) {
    if (!value.is_object()) fail(std::string(what) + " is not an object.");
    return value;
}

const Json& array(const Json& value, const char* what) {
    if (!value.is_array()) fail(std::string(what) + " is not an array.");
    return value;
}

const Json& required(const Json& value, const char* key) {
    object(value, "A record");
    const auto found = value.find(key);
    if (found == value.end() || found->is_null()) fail(std::string("The key \"") + key + "\" is missing.");
    return *found;
}

const Json* optional(const Json& value, const char* key) {
    object(value, "A record");
    const auto found = value.find(key);
    if (found == value.end() || found->is_null()) return nullptr;
    return &*found;
}

uint8_t uint8(const Json& value) { return integer<uint8_t>(value); }
uint32_t uint32(const Json& value) { return integer<uint32_t>(value); }
int32_t int32(const Json& value) { return integer<int32_t>(value); }
uint64_t uint64(const Json& value) { return integer<uint64_t>(value); }
int64_t int64(const Json& value) { return integer<int64_t>(value); }

bool boolean(const Json& value) {
    if (!value.is_boolean()) fail("A value is not a Boolean.");
    return value.get<bool>();
}

double number(const Json& value) {
    if (!value.is_number()) fail("A value is not a number.");
    return value.get<double>();
}

std::string string(const Json& value) {
    if (!value.is_string()) fail("A value is not a string.");
    return value.get<std::string>();
}

platform::Uuid uuid(const Json& value) {
    const auto parsed = platform::Uuid::parse(string(value));
    if (!parsed) fail("A value is not a UUID.");
    return *parsed;
}

std::string bytes(const Json& value) {
    const auto decoded = platform::Base64::decode(string(value));
    if (!decoded) fail("A value is not base64.");
    return std::string(decoded->begin(), decoded->end());
}

std::set<uint64_t> uint64Set(const Json& value) {
    std::set<uint64_t> out;
    for (const auto& element : array(value, "A set")) out.insert(uint64(element));
    return out;
}

std::vector<uint64_t> uint64List(const Json& value) {
    std::vector<uint64_t> out;
    for (const auto& element : array(value, "A list")) out.push_back(uint64(element));
    return out;
}

std::set<uint32_t> uint32Set(const Json& value) {
    std::set<uint32_t> out;
    for (const auto& element : array(value, "A set")) out.insert(uint32(element));
    return out;
}

std::map<std::string, int64_t> int64Map(const Json& value) {
    std::map<std::string, int64_t> out;
    for (const auto& [key, element] : object(value, "A map").items()) out[key] = int64(element);
    return out;
}

std::map<std::string, std::string> stringMap(const Json& value) {
    std::map<std::string, std::string> out;
    for (const auto& [key, element] : object(value, "A map").items()) out[key] = string(element);
    return out;
}

std::string uuidText(const platform::Uuid& value) { return value.string(); }

std::string base64(std::string_view bytes) {
    return platform::Base64::encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

OrderedJson array(const std::set<uint64_t>& values) {
    OrderedJson out = OrderedJson::array();
    for (uint64_t value : values) out.push_back(value);
    return out;
}

OrderedJson array(const std::set<uint32_t>& values) {
    OrderedJson out = OrderedJson::array();
    for (uint32_t value : values) out.push_back(value);
    return out;
}

OrderedJson object(const std::map<std::string, int64_t>& values) {
    OrderedJson out = OrderedJson::object();
    for (const auto& [key, value] : values) out[key] = value;
    return out;
}

OrderedJson object(const std::map<std::string, std::string>& values) {
    OrderedJson out = OrderedJson::object();
    for (const auto& [key, value] : values) out[key] = value;
    return out;
}

}  // namespace vantoro::platform::JsonFields
