#include <set>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro::NativeOwnerArrangementRetirement {
namespace {

// The pid of the app in front; none, or the login window, refuses.
int32_t frontmostPID() {
    const auto front = platform::FrontmostApplication::current();
    requireProof(front.has_value() && front->pid.has_value());
    requireProof(front->bundleIdentifier != platform::FrontmostApplication::kLoginWindow);
    return *front->pid;
}

nlohmann::json allWindowRows() {
    const auto rows = platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    requireProof(rows.has_value() && rows->is_array());
    for (const auto& row : *rows) requireProof(row.is_object());
    return *rows;
}

// The one row of window `id`, or none; a number in two rows refuses.
const nlohmann::json* rowOf(const nlohmann::json& rows, uint32_t id) {
    const nlohmann::json* found = nullptr;
    for (const auto& row : rows) {
        if (platform::WindowInfo::number(row) != id) continue;
        requireProof(found == nullptr);
        found = &row;
    }
    return found;
}

CurrentWindow currentWindow(uint32_t id, const nlohmann::json& row) {
    const auto pid = platform::WindowInfo::ownerPid(row);
    const auto bounds = platform::WindowInfo::bounds(row);
    requireProof(pid.has_value() && bounds.has_value());
    const Window window{id, *pid, VTNativeSpaceBridge::processEpoch(*pid)};
    return CurrentWindow{window, FrameBox::from(Rect{bounds->x, bounds->y, bounds->width, bounds->height})};
}

}  // namespace

Observation observe(const Ledger& source) {
    Observation observation;
    const int32_t front = frontmostPID();
    observation.raw = NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt).rawObservation({});
    observation.display = platform::DisplayServices::mainDisplayID();
    observation.current = VTNativeSpaceBridge::currentSpace(observation.display);
    const nlohmann::json rows = allWindowRows();
    std::set<uint32_t> expected;
    for (const auto& frame : source.frameIntents()) expected.insert(frame.window.id);
    for (const uint32_t id : expected) {
        const nlohmann::json* row = rowOf(rows, id);
        if (row) {
            observation.windows.push_back(currentWindow(id, *row));
        } else {
            observation.absentIDs.push_back(id);
        }
    }
    observation.frontPID = front;
    validateObservation(observation, source);
    return observation;
}

}  // namespace vantoro::NativeOwnerArrangementRetirement
