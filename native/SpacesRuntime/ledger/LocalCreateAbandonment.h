#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// A create given up locally without proof of its outcome: what a fresh
// observation (when one could be taken) shows changed since the intent's
// before-snapshot. The historical outcome is always "unknown".
struct LocalCreateAbandonment {
    std::optional<RawSpaceObservation> observation;
    LocalSpaceAuthority localAuthority;
    std::vector<Window> changedHistoricalWindows;
    std::vector<uint64_t> removedHistoricalSpaces;

    // Compares `before` with the observation; throws JournalError::invalidProof
    // for an observation without two complete passes (or its validation error).
    static LocalCreateAbandonment inspect(const Snapshot& before, const std::optional<RawSpaceObservation>& observation,
                                          const LocalSpaceAuthority& local);

    bool operator==(const LocalCreateAbandonment&) const = default;

    platform::JsonFields::OrderedJson toJson() const;
    static LocalCreateAbandonment fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
