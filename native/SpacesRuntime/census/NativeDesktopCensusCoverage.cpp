#include "native/SpacesRuntime/census/NativeDesktopCensusCoverage.h"

#include <algorithm>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"

namespace vantoro {

NativeDesktopCensusCoverage::NativeDesktopCensusCoverage(Snapshot baseline, uint32_t display, uint64_t original)
    : baseline_(std::move(baseline)), display_(display), original_(original) {}

std::vector<uint64_t> NativeDesktopCensusCoverage::desktops() const {
    std::vector<uint64_t> ids;
    for (const Space& space : baseline_.spaces) {
        if (space.display == display_ && space.ordinary && std::find(ids.begin(), ids.end(), space.id) == ids.end()) {
            ids.push_back(space.id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void NativeDesktopCensusCoverage::record(uint64_t visited, const NativeSpaceAdapter& adapter) {
    visited_.insert(visited);
    for (const auto& [window, code] : adapter.censusClassifications()) dispositions_[window] = code;
}

bool NativeDesktopCensusCoverage::complete() const {
    const auto all = desktops();
    const bool everyDesktopVisited = std::all_of(all.begin(), all.end(), [&](uint64_t id) { return visited_.count(id) > 0; });
    const auto windows = windowsOnDesktops();
    return everyDesktopVisited &&
           std::all_of(windows.begin(), windows.end(), [&](const Window& window) { return dispositions_.count(window) > 0; });
}

std::set<Window> NativeDesktopCensusCoverage::requiredWindows() const {
    std::set<Window> required;
    for (const Window& window : windowsOnDesktops()) {
        const auto disposition = dispositions_.find(window);
        if (disposition != dispositions_.end() && disposition->second == kNormalWindow) required.insert(window);
    }
    return required;
}

std::set<Window> NativeDesktopCensusCoverage::windowsOnDesktops() const {
    const auto all = desktops();
    std::set<Window> windows;
    for (const auto& [window, spaces] : baseline_.membership) {
        if (spaces.size() == 1 && std::find(all.begin(), all.end(), *spaces.begin()) != all.end()) windows.insert(window);
    }
    return windows;
}

}  // namespace vantoro
