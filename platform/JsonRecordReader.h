#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::platform {

// Reads the fields of one stored or exchanged record from its JSON object,
// by the rules every record shares: a required key must be present with the
// right type; an optional key that is absent or null reads as absent; a value
// of the wrong type makes the whole record unreadable; unknown keys are ignored.
class JsonRecordReader {
public:
    // The record cannot be read; nothing of it is used.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Throws Error when `value` is not an object.
    JsonRecordReader(const nlohmann::ordered_json& value, std::string record);

    std::string string(const char* key) const;
    std::optional<std::string> optionalString(const char* key) const;
    // Any JSON number, read as a double.
    double number(const char* key) const;
    std::optional<double> optionalNumber(const char* key) const;
    // A JSON number without a fraction that fits a signed 64-bit integer.
    int64_t integer(const char* key) const;
    // The value of an optional key of any type; nullptr when absent or null.
    const nlohmann::ordered_json* optionalValue(const char* key) const;
    // The value of a required key of any type other than null.
    const nlohmann::ordered_json& value(const char* key) const;

private:
    [[noreturn]] void fail(const char* key, const char* problem) const;

    const nlohmann::ordered_json& object_;
    std::string record_;
};

}  // namespace vantoro::platform
