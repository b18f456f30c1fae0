#pragma once

#include <cstdint>
#include <optional>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/ledger/IntentPhase.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// One journaled window-frame change. `id`, `window`, `space` and `original`
// never change once it exists.
struct FrameIntent {
    platform::Uuid id;
    Window window;
    uint64_t space = 0;
    FrameBox original;
    FrameBox requested;
    std::optional<FrameBox> applied;
    bool restored = false;
    IntentPhase phase = IntentPhase::prepared;
    std::optional<platform::Uuid> moveRestoreOf;
    std::optional<FrameBox> dispatchFrame;

    bool operator==(const FrameIntent&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("window", self.window);
        visit("space", self.space);
        visit("original", self.original);
        visit("requested", self.requested);
        visit("applied", self.applied);
        visit("restored", self.restored);
        visit("phase", self.phase, IntentPhaseCodec{});
        visit("moveRestoreOf", self.moveRestoreOf);
        visit("dispatchFrame", self.dispatchFrame);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static FrameIntent fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
