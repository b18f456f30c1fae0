#include "native/SpacesRuntime/ledger/NativeFullscreenCleanupNavigation.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenCleanupNavigation::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["space"] = space;
    out["pid"] = pid;
    out["epoch"] = epoch;
    out["returnsOriginalSource"] = returnsOriginalSource;
    return out;
}

NativeFullscreenCleanupNavigation NativeFullscreenCleanupNavigation::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return NativeFullscreenCleanupNavigation{uint64(required(json, "space")), int32(required(json, "pid")), uint64(required(json, "epoch")),
                                             boolean(required(json, "returnsOriginalSource"))};
}

}  // namespace vantoro
