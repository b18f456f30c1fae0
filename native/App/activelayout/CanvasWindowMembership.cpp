#include "native/App/activelayout/CanvasWindowMembership.h"

#include <algorithm>

#include "native/App/activelayout/CanvasWindowList.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro::CanvasWindowMembership {

namespace {

using Proof = CanvasWindowMembershipProof;

[[noreturn]] void unavailable() { throw Proof::Failure(Proof::Failure::Case::unavailable); }

}  // namespace

std::vector<Proof::OwnerWindow> inventory(int32_t pid) {
    const auto rows = CanvasWindowList::read(platform::WindowServer::kListAll);
    if (!rows) unavailable();
    std::vector<Proof::OwnerWindow> owned;
    for (const auto& row : *rows) {
        if (platform::WindowInfo::ownerPid(row) != pid) continue;
        const auto number = platform::WindowInfo::number(row);
        const auto layer = platform::WindowInfo::layer(row);
        const auto bounds = platform::WindowInfo::bounds(row);
        if (!number || !layer || !bounds) unavailable();
        owned.push_back(Proof::OwnerWindow{*number, pid, *layer, *bounds});
    }
    std::stable_sort(owned.begin(), owned.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return owned;
}

Proof::Result read(int32_t pid, uint64_t birth, const std::vector<CanvasVisibleGeometry>& expected) {
    return Proof::read(
        pid, birth, expected, [pid] { return std::optional<uint64_t>(NativeSpacesSession::diagnosticProcessEpoch(pid)); },
        [pid] { return inventory(pid); }, [](uint32_t window) { return VTNativeSpaceBridge::membership(window); });
}

}  // namespace vantoro::CanvasWindowMembership
