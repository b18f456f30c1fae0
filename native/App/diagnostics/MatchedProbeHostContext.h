#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/diagnostics/MatchedProbeWindow.h"
#include "platform/types/Rect.h"

namespace vantoro {

// What the Mac looked like when a matched capture probe sampled it: numbers
// and window identities only, never titles, names or pictures. The capture
// controller samples it (CaptureController::matchedProbeHostContext).
struct MatchedProbeHostContext {
    // Outcomes of the window-list read.
    enum WindowReadStatus : int64_t { read = 1, unavailable = 2, tooManyEntries = 3 };
    static constexpr size_t maxWindows = 8;
    static constexpr size_t maxSelectedLayoutWindows = 2;
    // More entries than this and the list is not trusted at all.
    static constexpr size_t maxListEntries = 8192;

    double sampledAt = 0;
    int64_t generation = 0;
    int32_t frontPID = 0;
    uint32_t sourceDisplay = 0;
    uint32_t physicalDisplay = 0;
    uint64_t sourceSpace = 0;
    uint64_t physicalSpace = 0;
    int64_t sourceWidth = 0;
    int64_t sourceHeight = 0;
    int64_t configuredWidth = 0;
    int64_t configuredHeight = 0;
    int64_t windowReadStatus = unavailable;
    std::vector<MatchedProbeWindow> windows;
    // The layout controller's windows of its current page, each as the
    // diagnostic window record it reads.
    std::vector<nlohmann::ordered_json> selectedLayoutWindows;

    // Finite time and no more windows than the evidence keeps.
    bool usable() const;
    // Every key, in field order.
    nlohmann::ordered_json toJson() const;

    // The on-screen window list `rows` (front to back, nothing when it could
    // not be read) reduced to the windows of other processes than `ownPid`
    // on layer 0, larger than 160 by 120 points, within sane coordinates and
    // intersecting `physicalBounds`; at most eight, in list order. Sets
    // `windowReadStatus` and `windows`.
    void collectWindows(const std::optional<nlohmann::json>& rows, const std::optional<platform::Rect>& physicalBounds,
                        int32_t ownPid);
};

}  // namespace vantoro
