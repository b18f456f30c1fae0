#pragma once

#include "native/SpacesRuntime/model/Rect.h"
#include "platform/encoding/JsonFields.h"

namespace vantoro::NativeFullscreenCompositionProbe {

// A rectangle as the census files write it, [[x, y], [width, height]];
// throws JsonWriteError when a value is not finite, which no JSON number holds.
platform::JsonFields::Json censusRect(const Rect& rect);
// A rectangle as the reports write it, [x, y, width, height].
platform::JsonFields::Json flatRect(const Rect& rect);

}  // namespace vantoro::NativeFullscreenCompositionProbe
