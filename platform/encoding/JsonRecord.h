#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonStreamWriter.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::platform {

// One field list per stored record, serving both its writer and its strict
// reader, so a key is named once. A record declares
//
//     template <typename Self, typename Visitor>
//     static void fields(Self& self, Visitor& visit) {
//         visit("id", self.id);
//         visit("manifest", self.manifest, JsonRecord::Bytes{});
//     }
//
// `write` visits a const record and builds the ordered JSON in list order;
// `read` visits a fresh record and decodes it with the JsonFields rules: a
// missing or null key is an error, except for a std::optional member, which
// is left out when absent and read as absent when absent or null. A member is
// encoded by its codec: the default one for its type, or the one named after
// it for a field with a special form (base64 bytes, an enum's strings, a flat
// map). A codec has `encode(const T&) -> OrderedJson` and `decode(const Json&) -> T`,
// and may have `write(JsonStreamWriter&, const T&)`, which must write exactly
// what `encode` gives: `stream` uses it where it exists and writes the
// `encode` result otherwise.
//
// `stream` writes a record straight to bytes through its field list; a nested
// record with a field list is streamed through it too, so its `toJson` must
// be `JsonRecord::write` of itself. A nested value with a hand-written
// `toJson` streams through its own `write(JsonStreamWriter&)` where it has one
// (the same bytes), and is written from its `toJson` tree otherwise.
namespace JsonRecord {

using Json = JsonFields::Json;
using OrderedJson = JsonFields::OrderedJson;

template <typename T>
concept NestedRecord = requires(const T& value, const Json& json) {
    { value.toJson() } -> std::same_as<OrderedJson>;
    { T::fromJson(json) } -> std::same_as<T>;
};

template <typename T>
struct Codec;

// An array of integers in the container's order.
template <typename Integers>
void writeIntegers(JsonStreamWriter& out, const Integers& values) {
    out.beginArray();
    for (const auto value : values) out.integer(value);
    out.endArray();
}

// A value through `FieldCodec`: its own streaming write, or its `encode` result.
template <typename FieldCodec, typename T>
void writeWith(JsonStreamWriter& out, const T& value) {
    if constexpr (requires { FieldCodec::write(out, value); }) {
        FieldCodec::write(out, value);
    } else {
        out.value(FieldCodec::encode(value));
    }
}

class StreamWriter;

template <typename T>
concept StreamedRecord = requires(const T& value, StreamWriter& visitor) {
    T::fields(value, visitor);
};

template <typename Record>
void stream(const Record& record, JsonStreamWriter& out);

template <typename T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
struct Codec<T> {
    static OrderedJson encode(T value) { return value; }
    static void write(JsonStreamWriter& out, T value) { out.integer(value); }
    static T decode(const Json& json) {
        if constexpr (std::is_same_v<T, uint8_t>) return JsonFields::uint8(json);
        else if constexpr (std::is_same_v<T, uint32_t>) return JsonFields::uint32(json);
        else if constexpr (std::is_same_v<T, int32_t>) return JsonFields::int32(json);
        else if constexpr (std::is_same_v<T, uint64_t>) return JsonFields::uint64(json);
        else {
            static_assert(std::is_same_v<T, int64_t>, "no stored integer of this width");
            return JsonFields::int64(json);
        }
    }
};

template <>
struct Codec<bool> {
    static OrderedJson encode(bool value) { return value; }
    static void write(JsonStreamWriter& out, bool value) { out.boolean(value); }
    static bool decode(const Json& json) { return JsonFields::boolean(json); }
};

template <>
struct Codec<double> {
    static OrderedJson encode(double value) { return value; }
    static void write(JsonStreamWriter& out, double value) { out.number(value); }
    static double decode(const Json& json) { return JsonFields::number(json); }
};

template <>
struct Codec<std::string> {
    static OrderedJson encode(const std::string& value) { return value; }
    static void write(JsonStreamWriter& out, const std::string& value) { out.string(value); }
    static std::string decode(const Json& json) { return JsonFields::string(json); }
};

template <>
struct Codec<Uuid> {
    static OrderedJson encode(const Uuid& value) { return JsonFields::uuidText(value); }
    static void write(JsonStreamWriter& out, const Uuid& value) { out.string(JsonFields::uuidText(value)); }
    static Uuid decode(const Json& json) { return JsonFields::uuid(json); }
};

template <>
struct Codec<std::set<uint64_t>> {
    static OrderedJson encode(const std::set<uint64_t>& value) { return JsonFields::array(value); }
    static void write(JsonStreamWriter& out, const std::set<uint64_t>& value) { writeIntegers(out, value); }
    static std::set<uint64_t> decode(const Json& json) { return JsonFields::uint64Set(json); }
};

template <>
struct Codec<std::set<uint32_t>> {
    static OrderedJson encode(const std::set<uint32_t>& value) { return JsonFields::array(value); }
    static void write(JsonStreamWriter& out, const std::set<uint32_t>& value) { writeIntegers(out, value); }
    static std::set<uint32_t> decode(const Json& json) { return JsonFields::uint32Set(json); }
};

template <>
struct Codec<std::map<std::string, std::string>> {
    static OrderedJson encode(const std::map<std::string, std::string>& value) { return JsonFields::object(value); }
    static std::map<std::string, std::string> decode(const Json& json) { return JsonFields::stringMap(json); }
};

template <>
struct Codec<std::map<std::string, int64_t>> {
    static OrderedJson encode(const std::map<std::string, int64_t>& value) { return JsonFields::object(value); }
    static std::map<std::string, int64_t> decode(const Json& json) { return JsonFields::int64Map(json); }
};

// A nested record, converted to a field list or still hand-written.
template <NestedRecord T>
struct Codec<T> {
    static OrderedJson encode(const T& value) { return value.toJson(); }
    static void write(JsonStreamWriter& out, const T& value) {
        if constexpr (StreamedRecord<T>)
            stream(value, out);
        else if constexpr (requires { value.write(out); })
            value.write(out);
        else
            out.value(value.toJson());
    }
    static T decode(const Json& json) { return T::fromJson(json); }
};

// A list of values of one codec, in its order.
template <typename Element, typename ElementCodec = Codec<Element>>
struct List {
    static OrderedJson encode(const std::vector<Element>& values) {
        OrderedJson out = OrderedJson::array();
        for (const auto& value : values) out.push_back(ElementCodec::encode(value));
        return out;
    }
    static void write(JsonStreamWriter& out, const std::vector<Element>& values) {
        out.beginArray();
        for (const auto& value : values) writeWith<ElementCodec>(out, value);
        out.endArray();
    }
    // A list read as a field is named by its key in the error.
    static std::vector<Element> decode(const Json& json, const char* what = "A list") {
        std::vector<Element> out;
        for (const auto& element : JsonFields::array(json, what)) out.push_back(ElementCodec::decode(element));
        return out;
    }
};

template <typename Element>
struct Codec<std::vector<Element>> : List<Element> {};

// A set stored as a list in its order; a repeated element is read once.
template <typename Element, typename ElementCodec = Codec<Element>>
struct SetList {
    static OrderedJson encode(const std::set<Element>& values) {
        return List<Element, ElementCodec>::encode(std::vector<Element>(values.begin(), values.end()));
    }
    static void write(JsonStreamWriter& out, const std::set<Element>& values) {
        out.beginArray();
        for (const auto& value : values) writeWith<ElementCodec>(out, value);
        out.endArray();
    }
    static std::set<Element> decode(const Json& json, const char* what = "A list") {
        std::set<Element> out;
        for (const auto& element : JsonFields::array(json, what)) out.insert(ElementCodec::decode(element));
        return out;
    }
};

// What reading a map does with a key it has already read.
enum class RepeatedKey { keepLater, refuse };

// A map whose keys are not strings, stored as one flat array alternating key
// and value in key order.
template <typename Key, typename Value, RepeatedKey Repeated, typename KeyCodec = Codec<Key>,
          typename ValueCodec = Codec<Value>>
struct FlatPairs {
    using Map = std::map<Key, Value>;

    static OrderedJson encode(const Map& map) {
        OrderedJson out = OrderedJson::array();
        for (const auto& [key, value] : map) {
            out.push_back(KeyCodec::encode(key));
            out.push_back(ValueCodec::encode(value));
        }
        return out;
    }
    static void write(JsonStreamWriter& out, const Map& map) {
        out.beginArray();
        for (const auto& [key, value] : map) {
            writeWith<KeyCodec>(out, key);
            writeWith<ValueCodec>(out, value);
        }
        out.endArray();
    }
    static Map decode(const Json& json, const char* what = "A list of pairs") {
        const auto& pairs = JsonFields::array(json, what);
        if (pairs.size() % 2 != 0) throw DecodingError(std::string(what) + " has an odd number of elements.");
        Map out;
        for (size_t index = 0; index < pairs.size(); index += 2) {
            Key key = KeyCodec::decode(pairs[index]);
            Value value = ValueCodec::decode(pairs[index + 1]);
            if constexpr (Repeated == RepeatedKey::refuse) {
                if (!out.emplace(std::move(key), std::move(value)).second)
                    throw DecodingError(std::string(what) + " names one key twice.");
            } else {
                out.insert_or_assign(std::move(key), std::move(value));
            }
        }
        return out;
    }
};

// A field whose special form has its own pair of functions.
template <auto Encode, auto Decode>
struct Functions {
    template <typename T>
    static OrderedJson encode(const T& value) {
        return Encode(value);
    }
    static auto decode(const Json& json) { return Decode(json); }
};

// Raw bytes held in a std::string, stored as standard base64.
struct Bytes {
    static OrderedJson encode(const std::string& value) { return JsonFields::base64(value); }
    static void write(JsonStreamWriter& out, const std::string& value) { out.string(JsonFields::base64(value)); }
    static std::string decode(const Json& json) { return JsonFields::bytes(json); }
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The codec a member uses when its field names none.
template <typename Member>
struct DefaultCodec {
    using type = Codec<Member>;
};
template <typename T>
struct DefaultCodec<std::optional<T>> {
    using type = Codec<T>;
};

class Writer {
public:
    template <typename Member, typename FieldCodec = typename DefaultCodec<Member>::type>
    void operator()(const char* key, const Member& member, FieldCodec = {}) {
        if constexpr (IsOptional<Member>::value) {
            if (member) out_[key] = FieldCodec::encode(*member);
        } else {
            out_[key] = FieldCodec::encode(member);
        }
    }
    OrderedJson take() { return std::move(out_); }

private:
    OrderedJson out_ = OrderedJson::object();
};

// Writes a record's members, in list order, as the members of the object
// the caller has opened.
class StreamWriter {
public:
    explicit StreamWriter(JsonStreamWriter& out) : out_(out) {}

    template <typename Member, typename FieldCodec = typename DefaultCodec<Member>::type>
    void operator()(const char* key, const Member& member, FieldCodec = {}) {
        if constexpr (IsOptional<Member>::value) {
            if (!member) return;
            out_.key(key);
            writeWith<FieldCodec>(out_, *member);
        } else {
            out_.key(key);
            writeWith<FieldCodec>(out_, member);
        }
    }

protected:
    JsonStreamWriter& out_;
};

class Reader {
public:
    explicit Reader(const Json& json) : json_(json) {}

    template <typename Member, typename FieldCodec = typename DefaultCodec<Member>::type>
    void operator()(const char* key, Member& member, FieldCodec = {}) {
        if constexpr (IsOptional<Member>::value) {
            if (const Json* value = JsonFields::optional(json_, key)) member = decode<FieldCodec>(*value, key);
        } else {
            member = decode<FieldCodec>(JsonFields::required(json_, key), key);
        }
    }

private:
    // A codec that names what it reads in its errors is given the key.
    template <typename FieldCodec>
    static auto decode(const Json& value, const char* key) {
        if constexpr (requires { FieldCodec::decode(value, key); })
            return FieldCodec::decode(value, key);
        else
            return FieldCodec::decode(value);
    }

    const Json& json_;
};

// Collects the keys of a field list in its order.
class Keys {
public:
    template <typename Member, typename FieldCodec = typename DefaultCodec<Member>::type>
    void operator()(const char* key, const Member&, FieldCodec = {}) {
        keys_.push_back(key);
    }
    std::vector<std::string> take() { return std::move(keys_); }

private:
    std::vector<std::string> keys_;
};

template <typename Record>
OrderedJson write(const Record& record) {
    Writer writer;
    Record::fields(record, writer);
    return writer.take();
}

// The record as one JSON object, the bytes JsonWriter::write(write(record)) gives.
template <typename Record>
void stream(const Record& record, JsonStreamWriter& out) {
    out.beginObject();
    StreamWriter visitor(out);
    Record::fields(record, visitor);
    out.endObject();
}

template <typename Record>
Record read(const Json& json) {
    Record record;
    Reader reader(json);
    Record::fields(record, reader);
    return record;
}

template <typename Record>
std::vector<std::string> keys() {
    const Record record{};
    Keys keys;
    Record::fields(record, keys);
    return keys.take();
}

}  // namespace JsonRecord
}  // namespace vantoro::platform
