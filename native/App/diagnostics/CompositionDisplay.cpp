#include "native/App/diagnostics/CompositionDisplay.h"

#include "native/App/diagnostics/CompositionRect.h"

namespace vantoro::NativeFullscreenCompositionProbe {

namespace F = platform::JsonFields;

F::Json Display::toJson() const {
    return {{"id", id},         {"mirror", mirror},         {"frame", censusRect(frame)}, {"width", width},
            {"height", height}, {"pixelWidth", pixelWidth}, {"pixelHeight", pixelHeight}, {"modeID", modeID}};
}

Display Display::fromJson(const F::Json& json) {
    F::object(json, "display");
    return {F::uint32(F::required(json, "id")),         F::uint32(F::required(json, "mirror")),
            Rect::fromJson(F::required(json, "frame")), F::int64(F::required(json, "width")),
            F::int64(F::required(json, "height")),      F::int64(F::required(json, "pixelWidth")),
            F::int64(F::required(json, "pixelHeight")), F::int32(F::required(json, "modeID"))};
}

}  // namespace vantoro::NativeFullscreenCompositionProbe
