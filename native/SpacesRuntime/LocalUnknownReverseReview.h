#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "native/SpacesRuntime/FreshLocalRestoreMove.h"
#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/RawSpaceObservation.h"
#include "platform/Uuid.h"

namespace vantoro {

struct Intent;
struct FrameIntent;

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

    // Pure: equal inputs give equal reviews. Throws JournalError::invalidProof
    // for a run that does not qualify, JournalError::bound for too many moves.
    static LocalUnknownReverseReview inspect(const platform::Uuid& selected, const std::vector<Intent>& intents,
                                             const std::vector<FrameIntent>& frames, const std::string& source,
                                             const RawSpaceObservation& observation, const LocalSpaceAuthority& local);

    bool operator==(const LocalUnknownReverseReview&) const = default;

    // `skipped` is an array alternating window number and reason.
    JsonFields::OrderedJson toJson() const;
    static LocalUnknownReverseReview fromJson(const JsonFields::Json& json);
};

}  // namespace vantoro
