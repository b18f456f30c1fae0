#pragma once

#include <optional>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/MoveQualificationEvidence.h"

namespace vantoro {

// How far the native dispatch of a move got: notEntered and armed prove that
// no native move returned; only armed leaves open whether it was received.
struct MoveDispatchTelemetry {
    enum class Stage { notEntered, armed, returned };

    Stage stage = Stage::notEntered;
    std::optional<BridgeMoveResult> result;  // only with `returned`

    bool operator==(const MoveDispatchTelemetry&) const = default;

    static const char* stageText(Stage stage);
    // Any string but the three names is a platform::DecodingError.
    static Stage stageFromJson(const platform::JsonFields::Json& json);

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("stage", self.stage, platform::JsonRecord::Functions<&stageText, &stageFromJson>{});
        visit("result", self.result);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static MoveDispatchTelemetry fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
