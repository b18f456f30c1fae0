#include "platform/encoding/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/encoding/JsonReader.h"

namespace vantoro::platform::JsonWriter {
namespace {

// Length of the UTF-8 sequence starting at `text[index]`, or 0 when it is malformed.
size_t utf8SequenceLength(const std::string& text, size_t index) {
    const auto byte = static_cast<unsigned char>(text[index]);
    size_t length = 0;
    uint32_t codePoint = 0;
    if (byte < 0x80) return 1;
    if ((byte & 0xE0) == 0xC0) {
        length = 2;
        codePoint = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
        length = 3;
        codePoint = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
        length = 4;
        codePoint = byte & 0x07;
    } else {
        return 0;
    }
    if (index + length > text.size()) return 0;
    for (size_t offset = 1; offset < length; ++offset) {
        const auto next = static_cast<unsigned char>(text[index + offset]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

void writeString(const std::string& text, std::string& out) {
    out.push_back('"');
    for (size_t index = 0; index < text.size();) {
        const char c = text[index];
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out.push_back(hex[(c >> 4) & 0xF]);
                    out.push_back(hex[c & 0xF]);
                } else {
                    const size_t length = utf8SequenceLength(text, index);
                    if (length == 0) throw JsonWriteError("A string is not valid UTF-8.");
                    out.append(text, index, length);
                    index += length;
                    continue;
                }
        }
        ++index;
    }
    out.push_back('"');
}

void writeDouble(double value, std::string& out) {
    if (!std::isfinite(value)) throw JsonWriteError("A number is not finite.");
    char buffer[400];
    // An integral value below 2^53 is written as plain digits ("1780000000000",
    // never "1.78e+12"); anything else in the shortest text that reads back exactly.
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    const bool plainDigits = std::fabs(value) < kExactIntegers && value == std::trunc(value);
    auto [end, error] = plainDigits ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                    : std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) throw JsonWriteError("A number could not be written.");
    out.append(buffer, end);
}

// `depth` counts the arrays and objects around `value`. Writing recurses once
// per level, so the depth any reader accepts is also the most written.
template <typename Json>
void writeValue(const Json& value, bool sortKeys, int depth, std::string& out) {
    if (value.is_structured() && depth >= JsonReader::maxNesting) {
        throw JsonWriteError("Arrays and objects nest deeper than " + std::to_string(JsonReader::maxNesting) + " levels.");
    }
    switch (value.type()) {
        case nlohmann::json::value_t::null: out += "null"; break;
        case nlohmann::json::value_t::boolean: out += value.template get<bool>() ? "true" : "false"; break;
        case nlohmann::json::value_t::number_integer: out += std::to_string(value.template get<int64_t>()); break;
        case nlohmann::json::value_t::number_unsigned: out += std::to_string(value.template get<uint64_t>()); break;
        case nlohmann::json::value_t::number_float: writeDouble(value.template get<double>(), out); break;
        case nlohmann::json::value_t::string: writeString(value.template get_ref<const std::string&>(), out); break;
        case nlohmann::json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) out.push_back(',');
                first = false;
                writeValue(element, sortKeys, depth + 1, out);
            }
            out.push_back(']');
            break;
        }
        case nlohmann::json::value_t::object: {
            std::vector<std::pair<const std::string*, const Json*>> members;
            members.reserve(value.size());
            for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
            // Byte-wise order of the UTF-8 keys, the order of the platform's sorted-keys option.
            if (sortKeys) {
                std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
            }
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : members) {
                if (!first) out.push_back(',');
                first = false;
                writeString(*key, out);
                out.push_back(':');
                writeValue(*member, sortKeys, depth + 1, out);
            }
            out.push_back('}');
            break;
        }
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded: throw JsonWriteError("A value has no JSON form.");
    }
}

template <typename Json>
std::string render(const Json& value, bool sortKeys) {
    std::string out;
    writeValue(value, sortKeys, 0, out);
    return out;
}

}  // namespace

std::string write(const nlohmann::ordered_json& value) { return render(value, false); }

std::string write(const nlohmann::json& value) { return render(value, true); }

std::string canonical(const nlohmann::ordered_json& value) { return render(value, true); }

std::string canonical(const nlohmann::json& value) { return render(value, true); }

}  // namespace vantoro::platform::JsonWriter
