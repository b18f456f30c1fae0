#include "native/SpacesRuntime/NativeFullscreenOriginalMode.h"

namespace vantoro {

JsonFields::OrderedJson NativeFullscreenOriginalMode::toJson() const {
    JsonFields::OrderedJson out;
    out["width"] = width;
    out["height"] = height;
    out["pixelWidth"] = pixelWidth;
    out["pixelHeight"] = pixelHeight;
    out["modeID"] = modeID;
    return out;
}

NativeFullscreenOriginalMode NativeFullscreenOriginalMode::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return NativeFullscreenOriginalMode{int64(required(json, "width")), int64(required(json, "height")),
                                        int64(required(json, "pixelWidth")), int64(required(json, "pixelHeight")),
                                        int32(required(json, "modeID"))};
}

}  // namespace vantoro
