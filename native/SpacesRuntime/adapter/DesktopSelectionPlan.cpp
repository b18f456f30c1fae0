#include "native/SpacesRuntime/adapter/DesktopSelectionPlan.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

constexpr size_t kMaxSpaces = 128;

bool wellFormed(const DesktopSelectionState& state) {
    if (state.spaces.empty() || state.spaces.size() > kMaxSpaces) return false;
    std::set<uint64_t> ids;
    for (const auto& space : state.spaces) {
        if (space.id == 0 || space.display == 0 || !ids.insert(space.id).second) return false;
    }
    std::set<uint64_t> keys;
    for (const auto& entry : state.compatibility) keys.insert(entry.first);
    return keys == ids;
}

}  // namespace

DesktopSelectionPlan::DesktopSelectionPlan(const DesktopSelectionState& state, uint64_t target, uint32_t display)
    : display(display), target(target) {
    JournalError::require(wellFormed(state), JournalError::Case::invalidProof);
    std::vector<uint64_t> ofDisplay;
    for (const auto& space : state.spaces) {
        if (space.display == display) ofDisplay.push_back(space.id);
    }
    const auto current = std::find(ofDisplay.begin(), ofDisplay.end(), state.current);
    const auto found = std::find(ofDisplay.begin(), ofDisplay.end(), target);
    JournalError::require(current != ofDisplay.end() && found != ofDisplay.end(), JournalError::Case::invalidProof);
    index = found - ofDisplay.begin();
    spaceCount = static_cast<int64_t>(ofDisplay.size());
}

}  // namespace vantoro
