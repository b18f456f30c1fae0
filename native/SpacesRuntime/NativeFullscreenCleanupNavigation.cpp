#include "native/SpacesRuntime/NativeFullscreenCleanupNavigation.h"

namespace vantoro {

JsonFields::OrderedJson NativeFullscreenCleanupNavigation::toJson() const {
    JsonFields::OrderedJson out;
    out["space"] = space;
    out["pid"] = pid;
    out["epoch"] = epoch;
    out["returnsOriginalSource"] = returnsOriginalSource;
    return out;
}

NativeFullscreenCleanupNavigation NativeFullscreenCleanupNavigation::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return NativeFullscreenCleanupNavigation{uint64(required(json, "space")), int32(required(json, "pid")), uint64(required(json, "epoch")),
                                             boolean(required(json, "returnsOriginalSource"))};
}

}  // namespace vantoro
