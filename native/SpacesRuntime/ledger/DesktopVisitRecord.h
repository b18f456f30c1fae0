#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Space.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// One journaled selection of a display's Space: "unknown" just before the
// press, "confirmed" with the observed Spaces once the desktop was re-read.
struct DesktopVisitRecord {
    enum class Phase { unknown, confirmed };

    platform::Uuid id;
    uint64_t from = 0;
    uint64_t to = 0;
    Phase phase = Phase::unknown;
    std::optional<std::vector<Space>> observedSpaces;

    bool operator==(const DesktopVisitRecord&) const = default;

    static const char* phaseText(Phase phase);
    // Any string but the two names is a platform::DecodingError.
    static Phase phaseFromJson(const platform::JsonFields::Json& json);

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        using platform::JsonRecord::Functions;
        visit("id", self.id);
        visit("from", self.from);
        visit("to", self.to);
        visit("phase", self.phase, Functions<&phaseText, &phaseFromJson>{});
        visit("observedSpaces", self.observedSpaces, Functions<&Snapshot::spacesJson, &Snapshot::spacesFromJson>{});
    }

    platform::JsonFields::OrderedJson toJson() const;
    // A phase other than "unknown" or "confirmed" is a platform::DecodingError.
    static DesktopVisitRecord fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
