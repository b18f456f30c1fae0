#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"

#include <algorithm>
#include <set>

namespace vantoro::DesktopSelectionIdentity {
namespace {

constexpr size_t kMaxSpaces = 128;
constexpr size_t kMaxWindows = 512;

bool uniqueIDs(const std::vector<Space>& spaces) {
    std::set<uint64_t> ids;
    return std::all_of(spaces.begin(), spaces.end(), [&](const Space& space) { return ids.insert(space.id).second; });
}

}  // namespace

bool sameDescriptors(const std::vector<Space>& expected, const std::vector<Space>& observed) {
    if (expected.empty() || expected.size() > kMaxSpaces || observed.size() != expected.size()) return false;
    if (!uniqueIDs(expected) || !uniqueIDs(observed)) return false;
    return std::all_of(expected.begin(), expected.end(), [&](const Space& space) {
        return space.id != 0 && space.display != 0 && std::find(observed.begin(), observed.end(), space) != observed.end();
    });
}

bool unchangedContents(const Snapshot& expected, const Snapshot& observed) {
    if (!sameDescriptors(expected.spaces, observed.spaces) || expected.membership != observed.membership) return false;
    if (expected.membership.size() > kMaxWindows) return false;
    std::set<uint32_t> numbers;
    return std::all_of(expected.membership.begin(), expected.membership.end(),
                       [&](const auto& entry) { return numbers.insert(entry.first.id).second; });
}

bool noWindowMoved(const Snapshot& before, const Snapshot& after) {
    return std::all_of(before.membership.begin(), before.membership.end(), [&](const auto& entry) {
        const auto found = after.membership.find(entry.first);
        return found == after.membership.end() || found->second == entry.second;
    });
}

}  // namespace vantoro::DesktopSelectionIdentity
