#include "native/SpacesRuntime/operations/ExistingDesktopPreview.h"

#include <algorithm>

#include "native/SpacesRuntime/model/Failure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"

namespace vantoro {
namespace {

constexpr size_t kWindowsPerDesktop = 2;

bool contains(const std::vector<uint64_t>& ids, uint64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

std::vector<uint64_t> ExistingDesktopPreview::targets() const {
    std::vector<uint64_t> ids;
    for (const Space& space : snapshot.spaces) {
        if (space.display == display && space.ordinary) ids.push_back(space.id);
    }
    return ids;
}

std::vector<Window> ExistingDesktopPreview::windows() const {
    const auto desktops = targets();
    std::vector<Window> movable;
    for (const Window& window : actionable) {
        const auto membership = snapshot.membership.find(window);
        if (membership == snapshot.membership.end() || membership->second.size() != 1) continue;
        if (contains(desktops, *membership->second.begin())) movable.push_back(window);
    }
    return movable;  // a set of windows iterates by number, then pid, then epoch
}

Command ExistingDesktopPreview::command(const Window& window, uint64_t target) const {
    const auto onlyOnTarget = std::count_if(actionable.begin(), actionable.end(), [&](const Window& candidate) {
        const auto membership = snapshot.membership.find(candidate);
        return membership != snapshot.membership.end() && membership->second == std::set<uint64_t>{target};
    });
    if (static_cast<size_t>(onlyOnTarget) >= kWindowsPerDesktop) throw NativeSpaceFailure(NativeSpaceFailure::Case::capacity);
    const auto movable = windows();
    Failure::require(std::find(movable.begin(), movable.end(), window) != movable.end(), Failure::Case::changed);
    const uint64_t from = *snapshot.membership.at(window).begin();
    Failure::require(from != target && contains(targets(), target), Failure::Case::changed);
    return Command::move(window, from, target);
}

}  // namespace vantoro
