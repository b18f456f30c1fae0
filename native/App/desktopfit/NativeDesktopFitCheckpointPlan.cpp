// The fit plan: which controlled windows lie on which Desktop of the main
// display, and what spreading them two to a Desktop would take.

#include <algorithm>
#include <set>

#include "native/App/desktopfit/NativeDesktopFitCheckpoint.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/operations/Planner.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro::NativeDesktopFitCheckpoint {
namespace {

constexpr int kWindowsPerDesktop = 2;

// The one online display, the main one, mirroring nothing.
uint32_t soleMainDisplay() {
    const uint32_t display = platform::DisplayServices::mainDisplayID();
    const auto online = platform::DisplayServices::onlineDisplayList(2);
    const bool sole = online.error == platform::DisplayError::success && online.count == 1 && online.ids.size() == 1 &&
                      online.ids.front() == display && display != 0;
    NativeSpaceFailure::require(sole && platform::DisplayServices::mirrorsDisplay(display) == 0,
                                NativeSpaceFailure::Case::unsupported);
    return display;
}

// One group per ordinary Space of `display`, by Space id, each holding the
// controlled windows shown on that Space alone.
std::vector<Group> desktopGroups(const Snapshot& snapshot, const std::set<Window>& controlled, uint32_t display) {
    std::vector<Group> groups;
    for (const auto& space : snapshot.spaces) {
        if (space.display != display || !space.ordinary) continue;
        Group group{space.id, {}};
        for (const auto& window : controlled) {
            const auto found = snapshot.membership.find(window);
            if (found != snapshot.membership.end() && found->second == std::set<uint64_t>{space.id}) {
                group.windows.push_back(window);
            }
        }
        sortWindows(group.windows);
        groups.push_back(std::move(group));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.space < b.space; });
    return groups;
}

// The windows beyond the first two of each group, group by group.
std::vector<Window> overflowOf(const std::vector<Group>& groups) {
    std::vector<Window> overflow;
    for (const auto& group : groups) {
        for (size_t index = kWindowsPerDesktop; index < group.windows.size(); ++index) overflow.push_back(group.windows[index]);
    }
    return overflow;
}

// Whether the overflow needs new Desktops, as the allocation's own planner
// sees it; it must agree with the count.
bool requiresCreate(const Snapshot& snapshot, const std::vector<Window>& overflow, uint32_t display,
                    const std::set<Window>& controlled, const Capacity& capacity) {
    if (overflow.empty()) {
        JournalError::require(capacity.create == 0, JournalError::Case::invalidProof);
        return false;
    }
    const Planner planner(snapshot, overflow, display, Authority{1, 0, true}, controlled, kWindowsPerDesktop);
    JournalError::require(planner.requiresCreateAtAdmission() == (capacity.create >= 1), JournalError::Case::invalidProof);
    return planner.requiresCreateAtAdmission();
}

}  // namespace

Capacity capacity(const std::vector<Group>& groups) {
    int64_t spare = 0, excess = 0;
    for (const auto& group : groups) {
        const auto windows = static_cast<int64_t>(group.windows.size());
        spare += std::max<int64_t>(kWindowsPerDesktop - windows, 0);
        excess += std::max<int64_t>(windows - kWindowsPerDesktop, 0);
    }
    const int64_t deficit = std::max<int64_t>(excess - spare, 0);
    // Two overflow windows to each new Desktop.
    return Capacity{spare, deficit, (deficit + 1) / 2};
}

Plan currentPlan(const std::shared_ptr<NativeSpaceAdapter>& provenAdapter) {
    RunHolds::requireNoPendingTeardown();
    NativeSpacesSession::requireAutomaticSetupReady();
    NativeSpaceFailure::require(platform::Accessibility::isProcessTrusted(), NativeSpaceFailure::Case::unsupported);
    const auto adapter =
        provenAdapter ? provenAdapter : std::make_shared<NativeSpaceAdapter>(NativeSpacePolicy::disabled, std::nullopt);
    const uint32_t display = soleMainDisplay();
    Snapshot snapshot = adapter->snapshot();
    adapter->requireCompleteDesktopCensus(display);
    const std::set<Window> controlled = adapter->actionableWindows();

    auto groups = desktopGroups(snapshot, controlled, display);
    const auto overflow = overflowOf(groups);
    const Capacity fit = capacity(groups);
    const bool create = requiresCreate(snapshot, overflow, display, controlled, fit);

    const auto host = NativeQualifiedStickyProvider::currentHost();
    Plan plan;
    plan.format = 1;
    plan.sourceSHA256 = host.nativeSourceSHA256;
    plan.osBuild = host.osBuild;
    plan.display = display;
    plan.currentSpace = adapter->currentSpace(display);
    plan.controlled.assign(controlled.begin(), controlled.end());
    sortWindows(plan.controlled);
    for (const auto& [window, spaces] : snapshot.membership) {
        if (!controlled.contains(window)) plan.nonControlled.push_back(window);
    }
    sortWindows(plan.nonControlled);
    std::stable_sort(snapshot.spaces.begin(), snapshot.spaces.end(), [](const Space& a, const Space& b) { return a.id < b.id; });
    plan.snapshot = std::move(snapshot);
    plan.existingCapacity = kWindowsPerDesktop * static_cast<int64_t>(groups.size());
    plan.groups = std::move(groups);
    plan.overflow = overflow;
    plan.excludedWindows = adapter->excludedWindows();
    plan.requiresCreate = create;
    plan.availableSpareSlots = fit.spare;
    plan.capacityDeficit = fit.deficit;
    plan.plannedCreateCount = fit.create;
    for (const auto& window : plan.controlled) {
        plan.originalFrames.push_back(WindowFrame{window, FrameBox::from(adapter->frame(window))});
    }
    return plan;
}

}  // namespace vantoro::NativeDesktopFitCheckpoint
