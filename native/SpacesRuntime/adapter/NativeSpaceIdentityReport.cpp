#include "native/SpacesRuntime/adapter/NativeSpaceIdentityReport.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeSpaceIdentityReport::toJson() const {
    using platform::JsonFields::putOptional;
    const auto same = [](const auto& value) { return value; };
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["stage"] = stage;
    putOptional(out, "id", id, same);
    putOptional(out, "pid", pid, same);
    putOptional(out, "expected", expected, same);
    putOptional(out, "observed", observed, same);
    putOptional(out, "observedCount", observedCount, same);
    return out;
}

NativeSpaceIdentityReport NativeSpaceIdentityReport::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    NativeSpaceIdentityReport report;
    report.format = int64(required(json, "format"));
    report.stage = int64(required(json, "stage"));
    if (const Json* value = optional(json, "id")) report.id = uint32(*value);
    if (const Json* value = optional(json, "pid")) report.pid = int32(*value);
    if (const Json* value = optional(json, "expected")) report.expected = uint64List(*value);
    if (const Json* value = optional(json, "observed")) report.observed = uint64List(*value);
    if (const Json* value = optional(json, "observedCount")) report.observedCount = int64(*value);
    return report;
}

}  // namespace vantoro
