#pragma once

#include <cstdint>
#include <optional>

#include "native/SpacesRuntime/ledger/FullscreenAdaptationOrigin.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// One journaled selection of a fullscreen source's own Space on a display:
// "unknown" just before the selection is dispatched, "confirmed" once it was
// read back (or directly, when no selection was needed).
struct FullscreenNavigationRecord {
    enum class Phase { unknown, confirmed };

    platform::Uuid id;
    Window window;
    uint64_t space = 0;
    uint32_t display = 0;
    uint64_t generation = 0;
    uint64_t inputEpoch = 0;
    uint32_t physical = 0;
    uint32_t virtualDisplay = 0;  // JSON key "virtual"
    uint32_t captured = 0;
    Snapshot before;
    uint8_t adaptationOrdinal = 0;
    Phase phase = Phase::unknown;
    std::optional<FullscreenAdaptationOrigin> adaptationOrigin;

    bool operator==(const FullscreenNavigationRecord&) const = default;

    static const char* phaseText(Phase phase);
    // Any string but the two names is a platform::DecodingError.
    static Phase phaseFromJson(const platform::JsonFields::Json& json);

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("window", self.window);
        visit("space", self.space);
        visit("display", self.display);
        visit("generation", self.generation);
        visit("inputEpoch", self.inputEpoch);
        visit("physical", self.physical);
        visit("virtual", self.virtualDisplay);
        visit("captured", self.captured);
        visit("before", self.before);
        visit("adaptationOrdinal", self.adaptationOrdinal);
        visit("phase", self.phase, platform::JsonRecord::Functions<&phaseText, &phaseFromJson>{});
        visit("adaptationOrigin", self.adaptationOrigin);
    }

    platform::JsonFields::OrderedJson toJson() const;
    // A phase other than "unknown" or "confirmed" (letter case counts) is a platform::DecodingError.
    static FullscreenNavigationRecord fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
