#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantoro::platform {

// JsonWriter's rules written as the values come, with no value tree in
// between: the caller opens and closes objects and arrays, names each member
// and gives each scalar. The output is byte for byte what JsonWriter::write
// gives for the same values in the same order.
//
// A refused value (see JsonWriteError) throws and leaves the output
// unfinished; the caller drops the writer. Keys and values in the wrong
// place (a value where an object expects a key, a close that matches no
// open) are std::logic_error.
class JsonStreamWriter {
public:
    JsonStreamWriter() = default;
    // A writer for a value that will be placed inside `enclosing` arrays and
    // objects: the nesting bound counts them (see `encoded`).
    explicit JsonStreamWriter(int enclosing);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void integer(int64_t value);
    void integer(uint64_t value);
    template <std::integral T>
    requires(!std::same_as<T, bool>) void integer(T value) {
        if constexpr (std::is_signed_v<T>)
            integer(static_cast<int64_t>(value));
        else
            integer(static_cast<uint64_t>(value));
    }
    void number(double value);
    void string(std::string_view text);
    // A value tree, members in their order.
    void value(const nlohmann::ordered_json& tree);
    // A value tree with the members of every object sorted byte-wise by key.
    void canonicalValue(const nlohmann::ordered_json& tree);
    void canonicalValue(const nlohmann::json& tree);

    // One complete value already written by a writer started at this
    // writer's current depth (`depth()`), copied as it is.
    void encoded(std::string_view json);

    // Arrays and objects open around the next value, counting the enclosing ones.
    int depth() const;
    // The bytes written; every array and object must be closed.
    std::string take();

private:
    enum class Scope : uint8_t { emptyArray, array, emptyObject, object, objectAfterKey };

    void beforeValue();
    void open(Scope scope, char bracket);
    void close(Scope empty, Scope full, char bracket);

    std::string out_;
    std::vector<Scope> scopes_;
    int enclosing_ = 0;
};

}  // namespace vantoro::platform
