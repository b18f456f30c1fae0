// Full-screen windows and their Spaces across display changes.
#include <algorithm>
#include <string>

#include "platform/machine/SimError.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {
namespace {

// The display `id` of `displays`, const or not as `displays` is; nullptr when absent.
template <typename Displays>
auto byId(Displays& displays, uint32_t id) -> decltype(&*displays.begin()) {
    const auto found = std::find_if(displays.begin(), displays.end(), [&](const Display& d) { return d.id == id; });
    return found == displays.end() ? nullptr : &*found;
}

// The display of `displays` that shows `space`: its owner, or the display the owner mirrors.
const Display* showing(const std::vector<Display>& displays, uint64_t space) {
    const auto owner = std::find_if(displays.begin(), displays.end(), [&](const Display& d) { return d.space(space); });
    if (owner == displays.end()) return nullptr;
    const Display* shown = owner->mirrorOf ? byId(displays, *owner->mirrorOf) : nullptr;
    return shown ? shown : &*owner;
}

platform::Rect spilled(const platform::Rect& bounds, const FullScreenSpill& spill) {
    return {bounds.x - spill.left, bounds.y - spill.top, bounds.width + spill.left + spill.right,
            bounds.height + spill.top + spill.bottom};
}

bool reachesPastNoEdge(const FullScreenSpill& spill) {
    return spill.left == 0 && spill.top == 0 && spill.right == 0 && spill.bottom == 0;
}

}  // namespace

void SimState::setFullScreenSpill(FullScreenSpill spill) {
    if (!app(spill.pid)) throw SimError(SimError::Case::notFound, "no simulated process " + std::to_string(spill.pid));
    std::erase_if(fullScreenSpills, [&](const FullScreenSpill& other) { return other.pid == spill.pid; });
    if (!reachesPastNoEdge(spill)) fullScreenSpills.push_back(spill);
}

void SimState::gatherMirroredFullScreenSpaces(const std::vector<Display>& before) {
    for (const auto& earlier : before) {
        Display* physical = byId(displays, earlier.id);
        Display* owned = earlier.mirrorOf ? byId(displays, *earlier.mirrorOf) : nullptr;
        if (!physical || !owned || !owned->virtualDisplay || physical->mirrorOf == owned->id) continue;
        for (const auto& space : owned->spaces) {
            if (space.type != SpaceType::fullscreen) continue;
            physical->spaces.push_back(space);
            if (owned->currentSpace == space.id) physical->currentSpace = space.id;
        }
        std::erase_if(owned->spaces, [](const Space& space) { return space.type == SpaceType::fullscreen; });
        if (!owned->space(owned->currentSpace)) owned->currentSpace = owned->spaces.empty() ? 0 : owned->spaces.front().id;
    }
}

std::set<uint64_t> SimState::adoptFullScreenSpaces(const Display& removed) {
    std::set<uint64_t> adopted;
    const auto main = std::find_if(displays.begin(), displays.end(), [](const Display& d) { return d.isMain; });
    if (main == displays.end()) return adopted;
    for (const auto& space : removed.spaces) {
        if (space.type != SpaceType::fullscreen) continue;
        main->spaces.push_back(space);
        adopted.insert(space.id);
    }
    return adopted;
}

void SimState::refitFullScreenWindows(const std::vector<Display>& before) {
    std::set<int32_t> spilledApps;
    for (auto& window : windows) {
        if (!window.fullscreen || window.spaces.empty() || animatingFullScreen(window.number)) continue;
        const uint64_t space = *window.spaces.begin();
        const Display* now = displayOfSpace(space);
        const Display* was = showing(before, space);
        if (!now || (was && was->bounds == now->bounds)) continue;
        const auto spill = std::find_if(fullScreenSpills.begin(), fullScreenSpills.end(),
                                        [&](const FullScreenSpill& s) { return s.pid == window.ownerPid; });
        window.frame = spill == fullScreenSpills.end() ? now->bounds : spilled(now->bounds, *spill);
        if (spill != fullScreenSpills.end()) spilledApps.insert(window.ownerPid);
    }
    // Each change that resized an app's windows uses up one of its spill's changes.
    for (int32_t pid : spilledApps) {
        auto spill = std::find_if(fullScreenSpills.begin(), fullScreenSpills.end(),
                                  [&](const FullScreenSpill& s) { return s.pid == pid; });
        if (spill->changes > 0 && --spill->changes == 0) fullScreenSpills.erase(spill);
    }
}

}  // namespace vantoro::sim
