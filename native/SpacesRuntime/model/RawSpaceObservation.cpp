#include "native/SpacesRuntime/model/RawSpaceObservation.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

constexpr size_t kMaxSpaces = 128;
constexpr size_t kMaxWindows = 512;
constexpr size_t kMaxSpacesPerWindow = 128;
constexpr size_t kMaxWindowIDs = 8192;

[[noreturn]] void refuse() { throw JournalError(JournalError::Case::invalidProof); }

void requireValidSpaces(const std::vector<Space>& spaces) {
    if (spaces.empty() || spaces.size() > kMaxSpaces) refuse();
    std::set<uint64_t> ids;
    for (const auto& space : spaces) {
        if (space.id == 0 || space.display == 0 || !ids.insert(space.id).second) refuse();
    }
}

void requireValidIDSet(const std::set<uint32_t>& ids) {
    if (ids.size() > kMaxWindowIDs || ids.count(0) != 0) refuse();
}

}  // namespace

RawSpaceObservation RawSpaceObservation::make(std::vector<Space> spaces, std::vector<RawSpaceWindow> windows,
                                              std::optional<std::set<uint32_t>> allWindowIDs,
                                              std::optional<std::set<uint32_t>> firstWindowIDs, bool twoCompletePasses) {
    std::stable_sort(windows.begin(), windows.end(),
                     [](const RawSpaceWindow& a, const RawSpaceWindow& b) { return a.window.id < b.window.id; });
    RawSpaceObservation out;
    out.spaces = std::move(spaces);
    out.windows = std::move(windows);
    if (allWindowIDs) {
        out.allWindowIDs = std::move(*allWindowIDs);
    } else {
        for (const auto& window : out.windows) out.allWindowIDs.insert(window.window.id);
    }
    out.firstWindowIDs = firstWindowIDs ? std::move(*firstWindowIDs) : out.allWindowIDs;
    out.twoCompletePasses = twoCompletePasses;
    return out;
}

Membership RawSpaceObservation::validated() const {
    requireValidSpaces(spaces);
    if (windows.size() > kMaxWindows) refuse();
    requireValidIDSet(allWindowIDs);
    requireValidIDSet(firstWindowIDs);
    std::set<uint64_t> spaceIDs;
    for (const auto& space : spaces) spaceIDs.insert(space.id);
    std::set<uint32_t> numbers;
    Membership out;
    for (const auto& entry : windows) {
        const Window& window = entry.window;
        if (!numbers.insert(window.id).second) refuse();
        if (allWindowIDs.count(window.id) == 0 || firstWindowIDs.count(window.id) == 0) refuse();
        if (window.id == 0 || window.pid <= 0 || window.processEpoch == 0) refuse();
        if (entry.membership.size() > kMaxSpacesPerWindow) refuse();
        for (uint64_t space : entry.membership) {
            if (spaceIDs.count(space) == 0) refuse();
        }
        out[window] = entry.membership;
    }
    return out;
}

RawSpaceObservation RawSpaceObservation::stable(const RawSpaceObservation& first, const RawSpaceObservation& second) {
    first.validated();
    second.validated();
    if (first.spaces != second.spaces || first.windows != second.windows) refuse();
    return make(second.spaces, second.windows, second.allWindowIDs, first.allWindowIDs, true);
}

Snapshot RawSpaceObservation::snapshot(const RawSpaceObservation& frozen) const {
    const Membership fresh = validated();
    const Membership earlier = frozen.validated();
    for (const auto& [window, spaceIDs] : earlier) {
        if (!spaceIDs.empty() && fresh.count(window) == 0) refuse();
    }
    Membership kept;
    for (const auto& [window, spaceIDs] : fresh) {
        if (spaceIDs.empty()) continue;
        const auto found = earlier.find(window);
        if (found == earlier.end() || found->second.empty()) refuse();
        kept[window] = spaceIDs;
    }
    return Snapshot{spaces, std::move(kept)};
}

platform::JsonFields::OrderedJson RawSpaceObservation::toJson() const { return platform::JsonRecord::write(*this); }

RawSpaceObservation RawSpaceObservation::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<RawSpaceObservation>(json);
}

}  // namespace vantoro
