#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "native/SpacesRuntime/ledger/DesktopVisitRecord.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The body of a desktop-visit journal: the display it navigates, the Space it
// started on, the snapshot taken then, the visits in journal order and the
// frame restores under way (false) or finished (true).
struct DesktopVisitLedger {
    int64_t format = 1;
    platform::Uuid run;
    uint32_t display = 0;
    uint64_t original = 0;
    Snapshot baseline;
    std::vector<DesktopVisitRecord> visits;
    // Written, like every map not keyed by text, as one flat array alternating
    // the frame intent's UUID and its Boolean.
    std::map<platform::Uuid, bool> frameRestores;
    std::optional<std::vector<Snapshot>> continuations;

    bool operator==(const DesktopVisitLedger&) const = default;

    // The frame restores as a flat list of (intent id, finished) pairs.
    using FrameRestores = platform::JsonRecord::FlatPairs<platform::Uuid, bool, platform::JsonRecord::RepeatedKey::refuse>;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("run", self.run);
        visit("display", self.display);
        visit("original", self.original);
        visit("baseline", self.baseline);
        visit("visits", self.visits);
        visit("frameRestores", self.frameRestores, FrameRestores{});
        visit("continuations", self.continuations);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static DesktopVisitLedger fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
