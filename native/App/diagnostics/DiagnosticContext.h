#pragma once

#include <cstdint>
#include <vector>

#include "native/App/layout/DiagnosticWindow.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// One sample of a running capture's surroundings: displays, Spaces, sizes
// and at most two windows, numbers only.
struct DiagnosticContext {
    // Which windows were sampled, and how the journal's were found.
    enum SelectionSource : int64_t { layoutPage = 0, journalTargets = 1 };
    enum SelectionStatus : int64_t { fromLayout = 0, targetsFound = 1, noTarget = 2, spaceUnreadable = 3 };

    double sampledAt = 0;
    int64_t generation = 0;
    uint32_t physicalDisplay = 0;
    uint32_t virtualDisplay = 0;
    uint32_t capturedDisplay = 0;
    uint64_t physicalSpace = 0;
    uint64_t virtualSpace = 0;
    int64_t displayWidth = 0;
    int64_t displayHeight = 0;
    int64_t currentDisplayWidth = 0;
    int64_t currentDisplayHeight = 0;
    int64_t configuredWidth = 0;
    int64_t configuredHeight = 0;
    std::vector<DiagnosticWindow> windows;
    int64_t windowSelectionSource = layoutPage;
    int64_t windowSelectionStatus = fromLayout;

    bool operator==(const DiagnosticContext&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("sampledAt", self.sampledAt);
        visit("generation", self.generation);
        visit("physicalDisplay", self.physicalDisplay);
        visit("virtualDisplay", self.virtualDisplay);
        visit("capturedDisplay", self.capturedDisplay);
        visit("physicalSpace", self.physicalSpace);
        visit("virtualSpace", self.virtualSpace);
        visit("displayWidth", self.displayWidth);
        visit("displayHeight", self.displayHeight);
        visit("currentDisplayWidth", self.currentDisplayWidth);
        visit("currentDisplayHeight", self.currentDisplayHeight);
        visit("configuredWidth", self.configuredWidth);
        visit("configuredHeight", self.configuredHeight);
        visit("windows", self.windows);
        visit("windowSelectionSource", self.windowSelectionSource);
        visit("windowSelectionStatus", self.windowSelectionStatus);
    }

    // Whether the ring may take it: a finite sampling time, at most two
    // windows, each size in 0...32,768 and every window finite.
    bool finite() const;

    platform::JsonFields::OrderedJson toJson() const;
    static DiagnosticContext fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
