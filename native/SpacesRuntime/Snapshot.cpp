#include "native/SpacesRuntime/Snapshot.h"

#include "native/SpacesRuntime/DecodingError.h"

namespace vantoro {

JsonFields::OrderedJson Snapshot::toJson() const {
    JsonFields::OrderedJson out;
    out["spaces"] = spacesJson(spaces);
    out["membership"] = membershipJson(membership);
    return out;
}

Snapshot Snapshot::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return Snapshot{spacesFromJson(required(json, "spaces")), membershipFromJson(required(json, "membership"))};
}

JsonFields::OrderedJson Snapshot::membershipJson(const Membership& membership) {
    JsonFields::OrderedJson out = JsonFields::OrderedJson::array();
    for (const auto& [window, spaces] : membership) {
        out.push_back(window.toJson());
        out.push_back(JsonFields::array(spaces));
    }
    return out;
}

Membership Snapshot::membershipFromJson(const JsonFields::Json& json) {
    const auto& pairs = JsonFields::array(json, "membership");
    if (pairs.size() % 2 != 0) throw DecodingError("membership has an odd number of elements.");
    Membership out;
    for (size_t index = 0; index < pairs.size(); index += 2) {
        // A window named twice keeps its later pair.
        out[Window::fromJson(pairs[index])] = JsonFields::uint64Set(pairs[index + 1]);
    }
    return out;
}

JsonFields::OrderedJson Snapshot::spacesJson(const std::vector<Space>& spaces) {
    JsonFields::OrderedJson out = JsonFields::OrderedJson::array();
    for (const auto& space : spaces) out.push_back(space.toJson());
    return out;
}

std::vector<Space> Snapshot::spacesFromJson(const JsonFields::Json& json) {
    std::vector<Space> out;
    for (const auto& element : JsonFields::array(json, "spaces")) out.push_back(Space::fromJson(element));
    return out;
}

}  // namespace vantoro
