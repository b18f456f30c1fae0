#include "native/SpacesRuntime/adapter/NativeSpaceCensusEntry.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeSpaceCensusEntry::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["id"] = id;
    out["pid"] = pid;
    out["spaces"] = spaces;
    platform::JsonFields::putOptional(out, "onscreen", onscreen, [](bool value) { return value; });
    return out;
}

NativeSpaceCensusEntry NativeSpaceCensusEntry::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    NativeSpaceCensusEntry entry{uint32(required(json, "id")), int32(required(json, "pid")),
                                 uint64List(required(json, "spaces")), std::nullopt};
    if (const Json* onscreen = optional(json, "onscreen")) entry.onscreen = boolean(*onscreen);
    return entry;
}

}  // namespace vantoro
