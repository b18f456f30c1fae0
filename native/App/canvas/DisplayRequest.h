#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro {

// The viewer's display request: the "display" object of a session's "start"
// event or a "resize" input, a string-keyed dictionary. A member is read only
// with its own JSON type: a fraction or a string never passes for an integer,
// a number never for a boolean; anything else counts as absent.
struct DisplayRequest {
    DisplayRequest() = delete;

    using Dictionary = nlohmann::json;

    static std::optional<bool> boolean(const Dictionary& request, const char* key);
    // Integers outside the signed 64-bit range count as absent.
    static std::optional<int64_t> integer(const Dictionary& request, const char* key);
    static std::optional<std::string> string(const Dictionary& request, const char* key);

    // The request with `key` set to `value`; anything that is not an object
    // becomes an object holding only that member.
    template <typename Value>
    static Dictionary with(Dictionary request, const char* key, Value value) {
        if (!request.is_object()) request = Dictionary::object();
        request[key] = std::move(value);
        return request;
    }
};

}  // namespace vantoro
