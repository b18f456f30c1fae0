#include <algorithm>
#include <set>

#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeDisplayOnlyCleanupIdentity.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/RetainedNavigationIdentity.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/types/PropertyNumbers.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {
namespace {

using namespace FullscreenReadValues;
using CGRow = RetainedNavigationIdentity::CGRow;

constexpr size_t kMaximumDisplays = 16;
constexpr size_t kMaximumSpaces = 128;

std::vector<uint64_t> liveMembership(uint32_t window) {
    auto members = VTNativeSpaceBridge::membership(window);
    if (!members || members->size() > kMaximumSpaces) unavailable();
    const std::set<uint64_t> distinct(members->begin(), members->end());
    if (distinct.size() != members->size()) unavailable();
    return std::move(*members);
}

// The window server's type of `space`, listed exactly once among the managed displays.
int64_t spaceType(const nlohmann::json& displays, uint64_t space) {
    std::vector<int64_t> types;
    for (const auto& display : displays) {
        const auto spaces = display.is_object() ? display.find("Spaces") : display.end();
        if (!display.is_object() || spaces == display.end() || !spaces->is_array() || spaces->size() > kMaximumSpaces) changed();
        for (const auto& entry : *spaces) {
            if (!entry.is_object()) changed();
            if (platform::PropertyNumbers::field(entry, "ManagedSpaceID", platform::PropertyNumbers::uint64) != space) continue;
            const auto type = platform::PropertyNumbers::field(entry, "type", platform::PropertyNumbers::int64);
            if (!type) changed();
            types.push_back(*type);
        }
    }
    if (types.size() != 1) changed();
    return types.front();
}

std::vector<CGRow> rowsOf(const nlohmann::json& rows, uint32_t window) {
    std::vector<CGRow> found;
    for (const auto& row : rows) {
        const auto number = platform::WindowInfo::number(row);
        if (!number || *number != window) continue;
        const auto pid = platform::WindowInfo::ownerPid(row);
        const auto layer = platform::WindowInfo::layer(row);
        const auto bounds = platform::WindowInfo::bounds(row);
        if (!pid || !layer || !bounds) changed();
        found.push_back(CGRow{*number, *pid, *layer, FrameBox{bounds->x, bounds->y, bounds->width, bounds->height}});
    }
    return found;
}

// One reading of the window server's numbers about the source.
FrameBox sample(const NativeFullscreenSource& source, const Snapshot& snapshot,
                NativeFullscreenCaptureSource::SpaceSharing sharing, double deadline) {
    if (uptime() >= deadline) unavailable();
    const auto displays = VTNativeSpaceBridge::managed();
    if (!displays || !displays->is_array() || displays->size() > kMaximumDisplays) unavailable();
    const auto membership = liveMembership(source.window.id);
    const auto rows = platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    if (!boundedRows(rows)) unavailable();

    const int64_t type = spaceType(*displays, source.space);
    const auto cgRows = rowsOf(*rows, source.window.id);
    const uint64_t kernelBirth = VTNativeSpaceBridge::processEpoch(source.window.pid);
    const std::set<uint64_t> raw(membership.begin(), membership.end());
    const FrameBox frame = sharing == NativeFullscreenCaptureSource::SpaceSharing::sourceAlone
                               ? RetainedNavigationIdentity::validate(source, snapshot, type, kernelBirth, raw, cgRows)
                               : NativeDisplayOnlyCleanupIdentity::numericFrame(source, snapshot, type, kernelBirth, raw, cgRows);

    if (uptime() >= deadline) changed();
    if (VTNativeSpaceBridge::processEpoch(source.window.pid) != kernelBirth) changed();
    if (VTNativeSpaceBridge::membership(source.window.id) != std::optional(membership)) changed();
    return frame;
}

}  // namespace

FrameBox NativeFullscreenCaptureSource::numericSourceFrame(const NativeFullscreenSource& source, const Snapshot& snapshot,
                                                           FrameStability stability, SpaceSharing sharing) {
    const double deadline = uptime() + kNumericSeconds;
    const FrameBox first = sample(source, snapshot, sharing, deadline);
    const FrameBox second = sample(source, snapshot, sharing, deadline);
    if (stability == FrameStability::stable && !(first == second)) changed();
    return second;
}

FrameBox NativeFullscreenCaptureSource::retainedNavigationIdentity(const NativeFullscreenSource& source,
                                                                   const Snapshot& snapshot) {
    return numericSourceFrame(source, snapshot, FrameStability::stable, SpaceSharing::sourceAlone);
}

}  // namespace vantoro
