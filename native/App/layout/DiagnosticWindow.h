#pragma once

#include <cstdint>
#include <optional>

#include "native/SpacesRuntime/capcut/DiagnosticRect.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// The geometry of one window of a sampled capture context, numbers only. The
// layout source (accessibility, sources 0) fills `actual`, `axError` and
// `fullscreen`; the journal source (the window server's list, sources 1)
// fills the `cg` fields and `ledgerPhase`. It lives beside the layout, its
// lowest producer; the capture diagnostics build on it.
struct DiagnosticWindow {
    // Where the geometry and the target came from.
    enum Source : int64_t { layout = 0, journal = 1 };
    // Outcome of the window-list read.
    enum CGStatus : int64_t { boundsRead = 1, noQualifiedEntry = 2, entryMismatch = 3, boundsUnreadable = 4 };

    int64_t slot = 0;
    std::optional<DiagnosticRect> target;
    std::optional<DiagnosticRect> actual;
    std::optional<int32_t> axError;
    std::optional<bool> fullscreen;
    int64_t geometrySource = layout;
    int64_t targetSource = layout;
    std::optional<DiagnosticRect> cgActual;
    std::optional<double> cgSampledAt;
    std::optional<int64_t> cgStatus;
    std::optional<bool> cgOnscreen;
    std::optional<int64_t> ledgerPhase;

    bool operator==(const DiagnosticWindow&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("slot", self.slot);
        visit("target", self.target);
        visit("actual", self.actual);
        visit("axError", self.axError);
        visit("fullscreen", self.fullscreen);
        visit("geometrySource", self.geometrySource);
        visit("targetSource", self.targetSource);
        visit("cgActual", self.cgActual);
        visit("cgSampledAt", self.cgSampledAt);
        visit("cgStatus", self.cgStatus);
        visit("cgOnscreen", self.cgOnscreen);
        visit("ledgerPhase", self.ledgerPhase);
    }

    // Every present rectangle within the coordinate limit and a present
    // sampling time finite; no other field takes part.
    bool finite() const;

    platform::JsonFields::OrderedJson toJson() const;
    static DiagnosticWindow fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
