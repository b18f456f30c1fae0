#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The read-only review of a run whose selected reverse move ended
// effectUnknown: for every window the run moved, a fresh move back or the
// reason it is skipped.
struct LocalUnknownReverseReview {
    int64_t version = 1;
    platform::Uuid selected;
    std::string sourceJournal;  // base64 in JSON
    std::string sourceSHA256;
    RawSpaceObservation observation;
    LocalSpaceAuthority local;
    std::vector<FreshLocalRestoreMove> freshMoves;
    std::map<uint32_t, std::string> skipped;  // window number to reason

    static constexpr size_t kSourceLimit = 200'000;
    static constexpr size_t kMaxFreshMoves = 48;

    bool operator==(const LocalUnknownReverseReview&) const = default;

    // `skipped` is one flat array alternating window number and reason; a
    // number named twice keeps its later reason.
    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        using platform::JsonRecord::FlatPairs;
        using platform::JsonRecord::RepeatedKey;
        visit("version", self.version);
        visit("selected", self.selected);
        visit("sourceJournal", self.sourceJournal, platform::JsonRecord::Bytes{});
        visit("sourceSHA256", self.sourceSHA256);
        visit("observation", self.observation);
        visit("local", self.local);
        visit("freshMoves", self.freshMoves);
        visit("skipped", self.skipped, FlatPairs<uint32_t, std::string, RepeatedKey::keepLater>{});
    }

    platform::JsonFields::OrderedJson toJson() const;
    static LocalUnknownReverseReview fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
