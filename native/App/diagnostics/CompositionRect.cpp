#include "native/App/diagnostics/CompositionRect.h"

#include <cmath>

#include "platform/encoding/JsonWriteError.h"

namespace vantoro::NativeFullscreenCompositionProbe {

platform::JsonFields::Json censusRect(const Rect& rect) {
    for (const double value : {rect.x, rect.y, rect.width, rect.height}) {
        if (!std::isfinite(value)) throw platform::JsonWriteError("A rectangle that is not finite cannot be encoded.");
    }
    return platform::JsonFields::Json::parse(rect.toJson().dump());
}

platform::JsonFields::Json flatRect(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

}  // namespace vantoro::NativeFullscreenCompositionProbe
