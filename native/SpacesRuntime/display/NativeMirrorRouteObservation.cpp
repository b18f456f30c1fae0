#include "native/SpacesRuntime/display/NativeMirrorRouteObservation.h"

#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {
namespace {

template <typename Value>
platform::JsonFields::OrderedJson pairsJson(const std::map<uint32_t, Value>& map) {
    platform::JsonFields::OrderedJson out = platform::JsonFields::OrderedJson::array();
    for (const auto& [key, value] : map) {
        out.push_back(key);
        out.push_back(value);
    }
    return out;
}

template <typename Value, typename Read>
std::map<uint32_t, Value> pairsFromJson(const platform::JsonFields::Json& json, const char* what, Read read) {
    const auto& pairs = platform::JsonFields::array(json, what);
    if (pairs.size() % 2 != 0) throw platform::DecodingError(std::string(what) + " has an odd number of elements.");
    std::map<uint32_t, Value> out;
    for (size_t index = 0; index < pairs.size(); index += 2) {
        if (!out.emplace(platform::JsonFields::uint32(pairs[index]), read(pairs[index + 1])).second) {
            throw platform::DecodingError(std::string(what) + " names a display twice.");
        }
    }
    return out;
}

}  // namespace

platform::JsonFields::OrderedJson NativeMirrorRouteObservation::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["spaces"] = Snapshot::spacesJson(spaces);
    out["online"] = platform::JsonFields::array(online);
    out["mirrors"] = pairsJson(mirrors);
    out["current"] = pairsJson(current);
    return out;
}

NativeMirrorRouteObservation NativeMirrorRouteObservation::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    NativeMirrorRouteObservation out;
    out.spaces = Snapshot::spacesFromJson(required(json, "spaces"));
    out.online = uint32Set(required(json, "online"));
    out.mirrors = pairsFromJson<uint32_t>(required(json, "mirrors"), "mirrors", [](const Json& value) { return uint32(value); });
    out.current = pairsFromJson<uint64_t>(required(json, "current"), "current", [](const Json& value) { return uint64(value); });
    return out;
}

}  // namespace vantoro
