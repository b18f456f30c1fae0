#include "native/SpacesRuntime/NativeMirrorRouteObservation.h"

#include "native/SpacesRuntime/DecodingError.h"
#include "native/SpacesRuntime/Snapshot.h"

namespace vantoro {
namespace {

template <typename Value>
JsonFields::OrderedJson pairsJson(const std::map<uint32_t, Value>& map) {
    JsonFields::OrderedJson out = JsonFields::OrderedJson::array();
    for (const auto& [key, value] : map) {
        out.push_back(key);
        out.push_back(value);
    }
    return out;
}

template <typename Value, typename Read>
std::map<uint32_t, Value> pairsFromJson(const JsonFields::Json& json, const char* what, Read read) {
    const auto& pairs = JsonFields::array(json, what);
    if (pairs.size() % 2 != 0) throw DecodingError(std::string(what) + " has an odd number of elements.");
    std::map<uint32_t, Value> out;
    for (size_t index = 0; index < pairs.size(); index += 2) {
        if (!out.emplace(JsonFields::uint32(pairs[index]), read(pairs[index + 1])).second) {
            throw DecodingError(std::string(what) + " names a display twice.");
        }
    }
    return out;
}

}  // namespace

JsonFields::OrderedJson NativeMirrorRouteObservation::toJson() const {
    JsonFields::OrderedJson out;
    out["spaces"] = Snapshot::spacesJson(spaces);
    out["online"] = JsonFields::array(online);
    out["mirrors"] = pairsJson(mirrors);
    out["current"] = pairsJson(current);
    return out;
}

NativeMirrorRouteObservation NativeMirrorRouteObservation::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    NativeMirrorRouteObservation out;
    out.spaces = Snapshot::spacesFromJson(required(json, "spaces"));
    out.online = uint32Set(required(json, "online"));
    out.mirrors = pairsFromJson<uint32_t>(required(json, "mirrors"), "mirrors", [](const Json& value) { return uint32(value); });
    out.current = pairsFromJson<uint64_t>(required(json, "current"), "current", [](const Json& value) { return uint64(value); });
    return out;
}

}  // namespace vantoro
