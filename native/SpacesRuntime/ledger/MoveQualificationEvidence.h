#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"

namespace vantoro {

// The bridge's numeric move result: at most 8 keys from a fixed vocabulary
// (checked by the journal, not by the decoder).
using BridgeMoveResult = std::map<std::string, int64_t>;

// What is known about a move's window frame and native result.
struct MoveQualificationEvidence {
    FrameBox originalFrame;
    std::optional<FrameBox> acceptedFrame;
    std::optional<BridgeMoveResult> nativeResult;
    std::optional<RawSpaceObservation> observation;

    bool operator==(const MoveQualificationEvidence&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("originalFrame", self.originalFrame);
        visit("acceptedFrame", self.acceptedFrame);
        visit("nativeResult", self.nativeResult);
        visit("observation", self.observation);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static MoveQualificationEvidence fromJson(const platform::JsonFields::Json& json);

    // At most 8 entries, every key one of the bridge's result keys.
    static bool admissibleResult(const BridgeMoveResult& result);
};

}  // namespace vantoro
