#pragma once

#include "native/SpacesRuntime/model/FrameBox.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Rect.h"

namespace vantoro {

// The proof, stored when a fullscreen display teardown ends verified, that the
// source window and the physical display came back where they were.
struct NativeFullscreenFinalVerification {
    bool exactOriginalFrameVerified = false;
    bool validFullscreenGeometry = false;
    FrameBox observedFrame;
    FrameBox restoredViewport;

    // Both frames cover the viewport's full width and end at its bottom edge;
    // only their top edges may differ, inside the viewport. Exact comparisons.
    static bool validTopInsetChange(const Rect& original, const Rect& observed, const Rect& viewport);

    // Not the null or the infinite rectangle; finite values; positive size.
    static bool usable(const Rect& rect);
    // `inner` lies within `outer` (edges included).
    static bool contains(const Rect& outer, const Rect& inner);

    bool operator==(const NativeFullscreenFinalVerification&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("exactOriginalFrameVerified", self.exactOriginalFrameVerified);
        visit("validFullscreenGeometry", self.validFullscreenGeometry);
        visit("observedFrame", self.observedFrame);
        visit("restoredViewport", self.restoredViewport);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeFullscreenFinalVerification fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
