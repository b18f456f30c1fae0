#include "native/App/diagnostics/MatchedProbeHostContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/mac/WindowInfo.h"

namespace vantoro {
namespace {

constexpr double kMinimumWidth = 160;
constexpr double kMinimumHeight = 120;
constexpr double kCoordinateLimit = 1'000'000;

bool sane(double value) { return std::isfinite(value) && std::fabs(value) <= kCoordinateLimit; }

// One entry of the on-screen list as a listed window, when it qualifies.
std::optional<MatchedProbeWindow> listedWindow(const nlohmann::json& row, const platform::Rect& physical, int32_t ownPid) {
    const auto layer = platform::WindowInfo::layer(row);
    const auto pid = platform::WindowInfo::ownerPid(row);
    const auto number = platform::WindowInfo::number(row);
    const auto bounds = platform::WindowInfo::bounds(row);
    if (!layer || *layer != 0 || !pid || *pid == ownPid || !number || !bounds) return std::nullopt;
    if (!sane(bounds->x) || !sane(bounds->y) || !sane(bounds->width) || !sane(bounds->height)) return std::nullopt;
    if (bounds->width <= kMinimumWidth || bounds->height <= kMinimumHeight || !bounds->intersects(physical)) {
        return std::nullopt;
    }
    return MatchedProbeWindow{*number, *pid, DiagnosticRect::from(*bounds)};
}

}  // namespace

bool MatchedProbeHostContext::usable() const {
    return std::isfinite(sampledAt) && windows.size() <= maxWindows && selectedLayoutWindows.size() <= maxSelectedLayoutWindows;
}

nlohmann::ordered_json MatchedProbeHostContext::toJson() const {
    auto listed = nlohmann::ordered_json::array();
    for (const auto& window : windows) listed.push_back(window.toJson());
    auto selected = nlohmann::ordered_json::array();
    for (const auto& window : selectedLayoutWindows) selected.push_back(window);
    return {{"sampledAt", sampledAt},
            {"generation", generation},
            {"frontPID", frontPID},
            {"sourceDisplay", sourceDisplay},
            {"physicalDisplay", physicalDisplay},
            {"sourceSpace", sourceSpace},
            {"physicalSpace", physicalSpace},
            {"sourceWidth", sourceWidth},
            {"sourceHeight", sourceHeight},
            {"configuredWidth", configuredWidth},
            {"configuredHeight", configuredHeight},
            {"windowReadStatus", windowReadStatus},
            {"windows", std::move(listed)},
            {"selectedLayoutWindows", std::move(selected)}};
}

void MatchedProbeHostContext::collectWindows(const std::optional<nlohmann::json>& rows,
                                             const std::optional<platform::Rect>& physicalBounds, int32_t ownPid) {
    windows.clear();
    if (!rows || !rows->is_array() || !std::all_of(rows->begin(), rows->end(), [](const auto& row) { return row.is_object(); })) {
        windowReadStatus = unavailable;
        return;
    }
    if (rows->size() > maxListEntries) {
        windowReadStatus = tooManyEntries;
        return;
    }
    windowReadStatus = read;
    // Without the physical display's bounds no window can be shown to be on it.
    if (!physicalBounds) return;
    for (const auto& row : *rows) {
        if (const auto window = listedWindow(row, *physicalBounds, ownPid)) windows.push_back(*window);
        if (windows.size() == maxWindows) return;
    }
}

}  // namespace vantoro
