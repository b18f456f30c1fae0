#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The durable form of a fullscreen adaptation preparation: where the source
// stood before the displays were adapted. A return record made after an
// interrupted adaptation carries it.
struct FullscreenAdaptationOrigin {
    platform::Uuid preparedID;
    uint32_t originalManaged = 0;
    uint64_t generation = 0;
    uint8_t ordinal = 0;
    uint64_t inputEpoch = 0;
    Snapshot original;

    static constexpr uint8_t kMaxOrdinal = 3;

    // JournalError::invalidProof unless the origin shows `window` alone on its
    // fullscreen Space `space` of the display that showed it. `physical` must
    // not be 0; it is not compared with `originalManaged`.
    void validate(const Window& window, uint64_t space, uint32_t physical) const;

    // At most 128 Spaces and 512 membership entries; exactly one Space with id
    // `space` on `display` that is not ordinary; `window` a member of exactly
    // {`space`}.
    static bool showsSource(const Snapshot& snapshot, const Window& window, uint64_t space, uint32_t display);

    bool operator==(const FullscreenAdaptationOrigin&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("preparedID", self.preparedID);
        visit("originalManaged", self.originalManaged);
        visit("generation", self.generation);
        visit("ordinal", self.ordinal);
        visit("inputEpoch", self.inputEpoch);
        visit("original", self.original);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static FullscreenAdaptationOrigin fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
