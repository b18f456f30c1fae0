#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"
#include "platform/encoding/JsonFields.h"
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

    // `skipped` is an array alternating window number and reason.
    platform::JsonFields::OrderedJson toJson() const;
    static LocalUnknownReverseReview fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
