#include "native/SpacesRuntime/NativeSpaceCensusEntry.h"

namespace vantoro {

JsonFields::OrderedJson NativeSpaceCensusEntry::toJson() const {
    JsonFields::OrderedJson out;
    out["id"] = id;
    out["pid"] = pid;
    out["spaces"] = spaces;
    JsonFields::putOptional(out, "onscreen", onscreen, [](bool value) { return value; });
    return out;
}

NativeSpaceCensusEntry NativeSpaceCensusEntry::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    NativeSpaceCensusEntry entry{uint32(required(json, "id")), int32(required(json, "pid")),
                                 uint64List(required(json, "spaces")), std::nullopt};
    if (const Json* onscreen = optional(json, "onscreen")) entry.onscreen = boolean(*onscreen);
    return entry;
}

}  // namespace vantoro
