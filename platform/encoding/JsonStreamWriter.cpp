#include "platform/encoding/JsonStreamWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/encoding/JsonReader.h"
#include "platform/encoding/JsonWriteError.h"

namespace vantoro::platform {
namespace {

// Length of the UTF-8 sequence starting at `text[index]`, or 0 when it is malformed.
size_t utf8SequenceLength(std::string_view text, size_t index) {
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

void writeString(std::string_view text, std::string& out) {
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
                    out.append(text.substr(index, length));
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

template <typename Integer>
void writeInteger(Integer value, std::string& out) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

enum class KeyOrder { asGiven, sorted };

// A value tree through `writer`: members in their order, or sorted byte-wise
// by their UTF-8 keys (the order of the platform's sorted-keys option).
template <typename Json>
void writeTree(const Json& value, KeyOrder order, JsonStreamWriter& writer) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: writer.null(); break;
        case nlohmann::json::value_t::boolean: writer.boolean(value.template get<bool>()); break;
        case nlohmann::json::value_t::number_integer: writer.integer(value.template get<int64_t>()); break;
        case nlohmann::json::value_t::number_unsigned: writer.integer(value.template get<uint64_t>()); break;
        case nlohmann::json::value_t::number_float: writer.number(value.template get<double>()); break;
        case nlohmann::json::value_t::string: writer.string(value.template get_ref<const std::string&>()); break;
        case nlohmann::json::value_t::array:
            writer.beginArray();
            for (const auto& element : value) writeTree(element, order, writer);
            writer.endArray();
            break;
        case nlohmann::json::value_t::object: {
            writer.beginObject();
            if (order == KeyOrder::asGiven) {
                for (auto it = value.begin(); it != value.end(); ++it) {
                    writer.key(it.key());
                    writeTree(it.value(), order, writer);
                }
            } else {
                std::vector<std::pair<const std::string*, const Json*>> members;
                members.reserve(value.size());
                for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
                std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
                for (const auto& [key, member] : members) {
                    writer.key(*key);
                    writeTree(*member, order, writer);
                }
            }
            writer.endObject();
            break;
        }
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded: throw JsonWriteError("A value has no JSON form.");
    }
}

[[noreturn]] void misplaced(const char* what) { throw std::logic_error(std::string("JSON stream: ") + what); }

}  // namespace

JsonStreamWriter::JsonStreamWriter(int enclosing) : enclosing_(enclosing) {}

int JsonStreamWriter::depth() const { return enclosing_ + static_cast<int>(scopes_.size()); }

void JsonStreamWriter::beforeValue() {
    if (scopes_.empty()) {
        if (!out_.empty()) misplaced("a second value at the top level");
        return;
    }
    Scope& scope = scopes_.back();
    switch (scope) {
        case Scope::emptyArray: scope = Scope::array; break;
        case Scope::array: out_.push_back(','); break;
        case Scope::objectAfterKey: scope = Scope::object; break;
        case Scope::emptyObject:
        case Scope::object: misplaced("a value without a key");
    }
}

void JsonStreamWriter::open(Scope scope, char bracket) {
    // Writing recurses once per level in every reader, so the depth any
    // reader accepts is also the most written.
    if (depth() >= JsonReader::maxNesting) {
        throw JsonWriteError("Arrays and objects nest deeper than " + std::to_string(JsonReader::maxNesting) + " levels.");
    }
    beforeValue();
    scopes_.push_back(scope);
    out_.push_back(bracket);
}

void JsonStreamWriter::close(Scope empty, Scope full, char bracket) {
    if (scopes_.empty() || (scopes_.back() != empty && scopes_.back() != full)) misplaced("a close that matches no open");
    scopes_.pop_back();
    out_.push_back(bracket);
}

void JsonStreamWriter::beginObject() { open(Scope::emptyObject, '{'); }
void JsonStreamWriter::endObject() { close(Scope::emptyObject, Scope::object, '}'); }
void JsonStreamWriter::beginArray() { open(Scope::emptyArray, '['); }
void JsonStreamWriter::endArray() { close(Scope::emptyArray, Scope::array, ']'); }

void JsonStreamWriter::key(std::string_view name) {
    if (scopes_.empty()) misplaced("a key outside an object");
    Scope& scope = scopes_.back();
    if (scope == Scope::object)
        out_.push_back(',');
    else if (scope != Scope::emptyObject)
        misplaced("a key where a value belongs");
    scope = Scope::objectAfterKey;
    writeString(name, out_);
    out_.push_back(':');
}

void JsonStreamWriter::null() {
    beforeValue();
    out_ += "null";
}

void JsonStreamWriter::boolean(bool value) {
    beforeValue();
    out_ += value ? "true" : "false";
}

void JsonStreamWriter::integer(int64_t value) {
    beforeValue();
    writeInteger(value, out_);
}

void JsonStreamWriter::integer(uint64_t value) {
    beforeValue();
    writeInteger(value, out_);
}

void JsonStreamWriter::number(double value) {
    beforeValue();
    writeDouble(value, out_);
}

void JsonStreamWriter::string(std::string_view text) {
    beforeValue();
    writeString(text, out_);
}

void JsonStreamWriter::value(const nlohmann::ordered_json& tree) { writeTree(tree, KeyOrder::asGiven, *this); }

void JsonStreamWriter::canonicalValue(const nlohmann::ordered_json& tree) { writeTree(tree, KeyOrder::sorted, *this); }

void JsonStreamWriter::canonicalValue(const nlohmann::json& tree) { writeTree(tree, KeyOrder::sorted, *this); }

void JsonStreamWriter::encoded(std::string_view json) {
    if (json.empty()) misplaced("an empty encoded value");
    beforeValue();
    out_.append(json);
}

std::string JsonStreamWriter::take() {
    if (!scopes_.empty() || out_.empty()) misplaced("an unfinished value");
    return std::move(out_);
}

}  // namespace vantoro::platform
