#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/encoding/JsonWriteError.h"

namespace vantoro::platform {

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
