#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/NativeOwnedDisplayPreparation.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The whole content of a run's "intents.json". Format 1: ordinary run;
// 2: at least one move-geometry restore; 3: an owned-display record alone.
struct Ledger {
    int64_t format = 1;
    platform::Uuid run;
    std::vector<Intent> intents;
    std::optional<std::vector<FrameIntent>> frames;  // left out until the first frame intent
    std::optional<NativeOwnedDisplayPreparation> ownedDisplay;

    // The frame intents, absent counting as empty.
    const std::vector<FrameIntent>& frameIntents() const;
    // The first intent (frame intent) in list order with `id`: ids are looked
    // up this way everywhere. nullptr when there is none.
    Intent* findIntent(const platform::Uuid& id);
    const Intent* findIntent(const platform::Uuid& id) const;
    FrameIntent* findFrameIntent(const platform::Uuid& id);

    bool operator==(const Ledger&) const = default;

    // Compact JSON in field order (the journal's stored form); throws
    // platform::JsonWriteError for a value that cannot be written.
    std::string encode() const;
    // Throws platform::DecodingError for anything that is not a ledger.
    static Ledger decode(std::string_view bytes);

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("run", self.run);
        visit("intents", self.intents);
        visit("frames", self.frames);
        visit("ownedDisplay", self.ownedDisplay);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Ledger fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
