#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// A display mode: size in points and pixels and the I/O mode id.
struct NativeFullscreenOriginalMode {
    int64_t width = 0;
    int64_t height = 0;
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
    int32_t modeID = 0;

    bool operator==(const NativeFullscreenOriginalMode&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("width", self.width);
        visit("height", self.height);
        visit("pixelWidth", self.pixelWidth);
        visit("pixelHeight", self.pixelHeight);
        visit("modeID", self.modeID);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeFullscreenOriginalMode fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
