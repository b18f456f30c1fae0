#include "native/SpacesRuntime/adapter/NativeSpaceCensusFailure.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeSpaceCensusFailure::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["pid"] = pid;
    out["missing"] = platform::JsonFields::OrderedJson::array();
    for (const auto& entry : missing) out["missing"].push_back(entry.toJson());
    out["ax"] = platform::JsonFields::OrderedJson::array();
    for (const auto& row : ax) out["ax"].push_back(row.toJson());
    return out;
}

NativeSpaceCensusFailure NativeSpaceCensusFailure::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    NativeSpaceCensusFailure failure;
    failure.format = int64(required(json, "format"));
    failure.pid = int32(required(json, "pid"));
    for (const auto& entry : array(required(json, "missing"), "missing")) {
        failure.missing.push_back(NativeSpaceCensusEntry::fromJson(entry));
    }
    for (const auto& row : array(required(json, "ax"), "ax")) failure.ax.push_back(NativeSpaceCensusAX::fromJson(row));
    return failure;
}

}  // namespace vantoro
