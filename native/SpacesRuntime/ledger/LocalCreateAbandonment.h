#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// A create given up locally without proof of its outcome: what a fresh
// observation (when one could be taken) shows changed since the intent's
// before-snapshot. Giving a create up never proves what it did, so the
// historical outcome has the one value "unknown".
struct LocalCreateAbandonment {
    enum class HistoricalOutcome { unknown };

    std::optional<RawSpaceObservation> observation;
    LocalSpaceAuthority localAuthority;
    std::vector<Window> changedHistoricalWindows;
    std::vector<uint64_t> removedHistoricalSpaces;
    HistoricalOutcome historicalOutcome = HistoricalOutcome::unknown;

    // Compares `before` with the observation; throws JournalError::invalidProof
    // for an observation without two complete passes (or its validation error).
    static LocalCreateAbandonment inspect(const Snapshot& before, const std::optional<RawSpaceObservation>& observation,
                                          const LocalSpaceAuthority& local);

    bool operator==(const LocalCreateAbandonment&) const = default;

    static const char* outcomeText(HistoricalOutcome outcome);
    // Any string but "unknown" is a platform::DecodingError.
    static HistoricalOutcome outcomeFromJson(const platform::JsonFields::Json& json);

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("historicalOutcome", self.historicalOutcome, platform::JsonRecord::Functions<&outcomeText, &outcomeFromJson>{});
        visit("observation", self.observation);
        visit("localAuthority", self.localAuthority);
        visit("changedHistoricalWindows", self.changedHistoricalWindows, WindowList{});
        visit("removedHistoricalSpaces", self.removedHistoricalSpaces);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static LocalCreateAbandonment fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
