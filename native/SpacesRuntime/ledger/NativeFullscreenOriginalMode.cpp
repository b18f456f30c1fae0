#include "native/SpacesRuntime/ledger/NativeFullscreenOriginalMode.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenOriginalMode::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["width"] = width;
    out["height"] = height;
    out["pixelWidth"] = pixelWidth;
    out["pixelHeight"] = pixelHeight;
    out["modeID"] = modeID;
    return out;
}

NativeFullscreenOriginalMode NativeFullscreenOriginalMode::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return NativeFullscreenOriginalMode{int64(required(json, "width")), int64(required(json, "height")),
                                        int64(required(json, "pixelWidth")), int64(required(json, "pixelHeight")),
                                        int32(required(json, "modeID"))};
}

}  // namespace vantoro
