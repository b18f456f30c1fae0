#include "platform/encoding/JsonReader.h"

#include <string>

namespace vantoro::platform::JsonReader {
namespace {

// Refuses the opening of an array or object below `maxNesting` open ones;
// the callback's depth counts the containers already open.
template <typename Json>
bool boundedNesting(int depth, nlohmann::json::parse_event_t event, Json&) {
    const bool opens = event == nlohmann::json::parse_event_t::array_start ||
                       event == nlohmann::json::parse_event_t::object_start;
    if (opens && depth >= maxNesting) {
        throw nlohmann::json::parse_error::create(
            101, 0, "arrays and objects nest deeper than " + std::to_string(maxNesting) + " levels", nullptr);
    }
    return true;
}

template <typename Json>
Json parseBounded(std::string_view text) {
    return Json::parse(text.begin(), text.end(), boundedNesting<Json>);
}

}  // namespace

nlohmann::json parse(std::string_view text) { return parseBounded<nlohmann::json>(text); }

nlohmann::ordered_json parseOrdered(std::string_view text) { return parseBounded<nlohmann::ordered_json>(text); }

}  // namespace vantoro::platform::JsonReader
