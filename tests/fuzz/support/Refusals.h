#pragma once

#include <system_error>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace vantoro::fuzz {

// The two errors of platform::JsonReader::parse: malformed or too deeply
// nested text, and a number too large for a double.
using JsonParseError = nlohmann::json::parse_error;
using JsonRangeError = nlohmann::json::out_of_range;

namespace detail {

template <typename Read>
void refusing(Read& read) {
    read();
}

template <typename First, typename... Rest, typename Read>
void refusing(Read& read) {
    try {
        refusing<Rest...>(read);
    } catch (const First&) {
    }
}

}  // namespace detail

// Runs one reader of outside bytes, whose answer to a malformed input may be
// one of `Errors`: the refusals its contract names, each listed by its own
// type. Any other error leaves, and is a finding (the fuzzer reports the
// uncaught error, the corpus replay fails), as are undefined behaviour, a
// memory error, a leak and a hang. A reader that has no refusal is called
// directly, not through this.
//
// A std::system_error is never a refusal: the readers work inside the
// target's own private folder, where no call of the system may fail.
template <typename... Errors, typename Read>
void refusalsAllowed(Read read) {
    static_assert(sizeof...(Errors) > 0, "a reader without refusals is called directly");
    static_assert(!(std::is_base_of_v<std::system_error, Errors> || ...), "a std::system_error is never a refusal");
    detail::refusing<Errors...>(read);
}

}  // namespace vantoro::fuzz
