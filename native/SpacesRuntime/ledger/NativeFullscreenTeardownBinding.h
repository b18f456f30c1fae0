#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenCleanupNavigation.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenOriginalMode.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// What a fullscreen display teardown must restore: the source, the displays,
// the source frame and display bounds before adaptation, the display mode, the
// host that wrote it and the owned display's preimage.
struct NativeFullscreenTeardownBinding {
    platform::Uuid adapterID;
    NativeFullscreenSource source;
    uint32_t physical = 0;
    uint32_t virtualDisplay = 0;  // JSON key "virtual"
    uint64_t generation = 0;
    uint64_t inputEpoch = 0;
    Rect frame;
    Rect viewport;
    NativeFullscreenOriginalMode mode;
    std::string osBuild;
    std::string sourceSHA256;
    std::string ownedPreimage;  // bytes, base64 in JSON
    std::optional<NativeFullscreenCleanupNavigation> navigation;

    bool operator==(const NativeFullscreenTeardownBinding&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("adapterID", self.adapterID);
        visit("source", self.source);
        visit("physical", self.physical);
        visit("virtual", self.virtualDisplay);
        visit("generation", self.generation);
        visit("inputEpoch", self.inputEpoch);
        visit("frame", self.frame);
        visit("viewport", self.viewport);
        visit("mode", self.mode);
        visit("osBuild", self.osBuild);
        visit("sourceSHA256", self.sourceSHA256);
        visit("ownedPreimage", self.ownedPreimage, platform::JsonRecord::Bytes{});
        visit("navigation", self.navigation);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeFullscreenTeardownBinding fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
