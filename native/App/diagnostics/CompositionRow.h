#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/SpacesRuntime/model/Rect.h"
#include "platform/encoding/JsonFields.h"

namespace vantoro::NativeFullscreenCompositionProbe {

// One window of the pinned source process as the window server and
// accessibility report it in one census.
struct Row {
    uint32_t id = 0;
    int32_t pid = 0;
    int64_t layer = 0;
    double alpha = 0;
    int64_t storeType = 0;
    // The number occurs in the same census's on-screen list.
    bool onscreen = false;
    Rect frame;
    // Position in the complete window list; stacking alone never makes two
    // censuses differ, so equality leaves it out.
    int64_t cgAllListIndex = 0;
    int64_t axMatchCount = 0;
    // 0, an accessibility error code, or -1 without accessibility.
    int32_t axWindowsStatus = 0;
    std::optional<std::string> axRole;
    std::optional<std::string> axSubrole;

    bool operator==(const Row& other) const;

    // Every key; "axRole" and "axSubrole" only when present. Throws
    // JsonWriteError for a frame that is not finite.
    platform::JsonFields::Json toJson() const;
    static Row fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro::NativeFullscreenCompositionProbe
