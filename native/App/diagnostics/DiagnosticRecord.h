#pragma once

#include "native/App/diagnostics/DiagnosticContext.h"
#include "native/App/diagnostics/DiagnosticFrame.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// One entry of the capture diagnostic ring: a frame with the context that
// was current when it arrived.
struct DiagnosticRecord {
    double capturedAt = 0;
    // `capturedAt` minus the context's `sampledAt`; never negative.
    double contextAge = 0;
    DiagnosticContext context;
    DiagnosticFrame frame;

    bool operator==(const DiagnosticRecord&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("capturedAt", self.capturedAt);
        visit("contextAge", self.contextAge);
        visit("context", self.context);
        visit("frame", self.frame);
    }

    platform::JsonFields::OrderedJson toJson() const { return platform::JsonRecord::write(*this); }
    static DiagnosticRecord fromJson(const platform::JsonFields::Json& json) {
        return platform::JsonRecord::read<DiagnosticRecord>(json);
    }
};

}  // namespace vantoro
