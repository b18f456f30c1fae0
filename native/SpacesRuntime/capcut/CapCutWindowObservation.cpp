#include "native/SpacesRuntime/capcut/CapCutWindowObservation.h"

#include <unistd.h>

#include <algorithm>
#include <exception>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/process/ProcessTable.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro::CapCutWindowObservation {
namespace {

constexpr uint32_t kDisplayRoom = 16;
constexpr size_t kMostDisplays = 15;
constexpr size_t kMostWindows = 8192;

bool absentOnce(int32_t pid) {
    const auto query = platform::ProcessTable::current().bsdInfoQuery(pid);
    return query.status == 0 && query.bytes == 0;
}

}  // namespace

bool tableAnswers() {
    const int32_t self = ::getpid();
    const auto query = platform::ProcessTable::current().bsdInfoQuery(self);
    return query.status == 0 && query.bytes == platform::kProcessEntryBytes && query.entryPid == self;
}

bool processAbsent(int32_t pid) { return absentOnce(pid) && absentOnce(pid); }

std::optional<std::vector<uint32_t>> onlineDisplays() {
    const auto listed = platform::DisplayServices::onlineDisplayList(kDisplayRoom);
    if (listed.error != platform::DisplayError::success || listed.count == 0 || listed.count > kMostDisplays ||
        listed.ids.size() != listed.count) {
        return std::nullopt;
    }
    return listed.ids;
}

bool unmirroredMain(uint32_t physical) {
    return platform::DisplayServices::mainDisplayID() == physical && platform::DisplayServices::mirrorsDisplay(physical) == 0;
}

bool sameProcess(const CapCutRefreshIdentity& target) {
    return NativeSpacesSession::diagnosticProcessEpoch(target.pid) == target.birth;
}

std::optional<Space> soleSpace(const CapCutRefreshIdentity& target) {
    try {
        const NativeSpaceAdapter reader(NativeSpacePolicy::disabled, std::nullopt);
        const auto observation = reader.rawObservation({});
        const auto membership = observation.validated();
        const auto found = membership.find(Window{target.window, target.pid, target.birth});
        if (found == membership.end() || found->second.size() != 1) return std::nullopt;
        const uint64_t id = *found->second.begin();
        const auto space = std::find_if(observation.spaces.begin(), observation.spaces.end(),
                                        [id](const Space& listed) { return listed.id == id; });
        if (space == observation.spaces.end()) return std::nullopt;
        return *space;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<nlohmann::json> allWindows() {
    auto rows = platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    if (!rows || !rows->is_array() || rows->size() > kMostWindows) return std::nullopt;
    if (!std::all_of(rows->begin(), rows->end(), [](const nlohmann::json& row) { return row.is_object(); })) return std::nullopt;
    return rows;
}

std::optional<platform::Rect> boundsIn(const nlohmann::json& rows, const CapCutRefreshIdentity& target) {
    const nlohmann::json* match = nullptr;
    for (const auto& row : rows) {
        if (platform::WindowInfo::number(row) != target.window || platform::WindowInfo::ownerPid(row) != target.pid) continue;
        if (match) return std::nullopt;
        match = &row;
    }
    if (!match) return std::nullopt;
    return platform::WindowInfo::bounds(*match);
}

}  // namespace vantoro::CapCutWindowObservation
