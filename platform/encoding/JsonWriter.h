#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::platform {

// A value that cannot be written as JSON: a non-finite double, a string that
// is not valid UTF-8, or arrays and objects nested deeper than any reader
// accepts (JsonReader::maxNesting). Nothing is written in that case.
class JsonWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one JSON writer of every stored, hashed or exchanged format.
//
// Output is compact UTF-8: no spaces, no line breaks, no trailing newline;
// "/" is escaped as "\/"; control characters use the short escapes or \u00XX;
// other characters are written as they are. Integers are written exactly;
// doubles in the shortest form that reads back to the same value, an integral
// value without a fraction ("100", not "100.0").
//
// Records build an nlohmann::ordered_json with their fields in declaration
// order, or stream them through JsonStreamWriter (JsonRecord::stream), which
// writes the same bytes; `write` keeps that order and `canonical` sorts keys
// at every level (for digests and receipts). Readers accept any equivalent JSON.
namespace JsonWriter {

std::string write(const nlohmann::ordered_json& value);
std::string write(const nlohmann::json& value);
std::string canonical(const nlohmann::ordered_json& value);
std::string canonical(const nlohmann::json& value);

}  // namespace JsonWriter
}  // namespace vantoro::platform
