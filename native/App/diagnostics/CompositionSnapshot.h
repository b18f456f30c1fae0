#pragma once

#include <string>
#include <vector>

#include "native/App/diagnostics/CompositionDisplay.h"
#include "native/App/diagnostics/CompositionRow.h"

namespace vantoro::NativeFullscreenCompositionProbe {

// One census: the source frame and viewport the caller's validation saw at
// its start, the two capture displays ascending by id, and every window of
// the source process in window-list order.
struct Snapshot {
    Rect frame;
    Rect viewport;
    std::vector<Display> displays;
    std::vector<Row> samePIDWindows;

    bool operator==(const Snapshot&) const = default;

    // The census file's bytes: compact JSON. Throws JsonWriteError when a
    // rectangle is not finite.
    std::string encoded() const;
    static Snapshot fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro::NativeFullscreenCompositionProbe
