#include "platform/JsonRecordReader.h"

#include <cmath>
#include <limits>

namespace vantoro::platform {

using nlohmann::ordered_json;

JsonRecordReader::JsonRecordReader(const ordered_json& value, std::string record)
    : object_(value), record_(std::move(record)) {
    if (!object_.is_object()) throw Error(record_ + " is not a JSON object.");
}

void JsonRecordReader::fail(const char* key, const char* problem) const {
    throw Error(record_ + ": \"" + key + "\" " + problem);
}

const ordered_json* JsonRecordReader::optionalValue(const char* key) const {
    const auto found = object_.find(key);
    if (found == object_.end() || found->is_null()) return nullptr;
    return &*found;
}

const ordered_json& JsonRecordReader::value(const char* key) const {
    const ordered_json* found = optionalValue(key);
    if (!found) fail(key, "is missing.");
    return *found;
}

std::string JsonRecordReader::string(const char* key) const {
    const ordered_json& found = value(key);
    if (!found.is_string()) fail(key, "is not a string.");
    return found.get<std::string>();
}

std::optional<std::string> JsonRecordReader::optionalString(const char* key) const {
    if (!optionalValue(key)) return std::nullopt;
    return string(key);
}

double JsonRecordReader::number(const char* key) const {
    const ordered_json& found = value(key);
    if (!found.is_number()) fail(key, "is not a number.");
    return found.get<double>();
}

std::optional<double> JsonRecordReader::optionalNumber(const char* key) const {
    if (!optionalValue(key)) return std::nullopt;
    return number(key);
}

int64_t JsonRecordReader::integer(const char* key) const {
    const ordered_json& found = value(key);
    if (found.is_number_integer() && !found.is_number_unsigned()) return found.get<int64_t>();
    if (found.is_number_unsigned() && found.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max())) {
        return static_cast<int64_t>(found.get<uint64_t>());
    }
    if (found.is_number_float()) {
        const double number = found.get<double>();
        // 2^63 itself does not fit; every double below it with no fraction does.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return static_cast<int64_t>(number);
        }
    }
    fail(key, "is not an integer.");
}

}  // namespace vantoro::platform
