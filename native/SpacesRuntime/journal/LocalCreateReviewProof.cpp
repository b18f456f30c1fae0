#include "native/SpacesRuntime/journal/LocalCreateReviewProof.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::LocalCreateReviewProof {
namespace {

void require(bool condition) {
    if (!condition) throw JournalError(JournalError::Case::invalidProof);
}

}  // namespace

LocalCreateReview inspect(const Command& command, const Snapshot& before, const RawSpaceObservation& observation,
                          const LocalSpaceAuthority& local) {
    require(command.isCreate());
    require(!before.spaces.empty() && before.spaces.size() <= 128 && before.membership.size() <= 512);
    require(observation.twoCompletePasses);
    const Membership observed = observation.validated();

    std::set<uint64_t> beforeIDs;
    std::set<uint64_t> specialIDs;
    for (const auto& space : before.spaces) {
        require(beforeIDs.insert(space.id).second);
        if (!space.ordinary) specialIDs.insert(space.id);
    }
    std::vector<Space> added;
    std::vector<Space> kept;
    for (const auto& space : observation.spaces) (beforeIDs.count(space.id) ? kept : added).push_back(space);
    require(added.size() == 1 && added.front().ordinary && added.front().display == command.display);
    require(kept == before.spaces);
    const uint64_t newSpace = added.front().id;

    std::vector<Window> missing;
    for (const auto& [window, spaces] : before.membership) {
        require(window.id != 0 && window.pid > 0 && window.processEpoch != 0);
        require(!spaces.empty() && std::includes(beforeIDs.begin(), beforeIDs.end(), spaces.begin(), spaces.end()));
        const auto found = observed.find(window);
        if (found != observed.end()) {
            const bool onSpecial = std::any_of(spaces.begin(), spaces.end(), [&](uint64_t id) { return specialIDs.count(id); });
            std::set<uint64_t> widened = spaces;
            widened.insert(newSpace);
            require(found->second == spaces || (!onSpecial && found->second == widened));
            continue;
        }
        require(observation.allWindowIDs.count(window.id) == 0 && observation.firstWindowIDs.count(window.id) == 0);
        missing.push_back(window);
    }
    std::stable_sort(missing.begin(), missing.end(), [](const Window& a, const Window& b) { return a.id < b.id; });

    int64_t unbound = 0;
    for (const auto& [window, spaces] : observed) {
        if (before.membership.count(window) == 0) ++unbound;
    }
    return LocalCreateReview{newSpace, observation, local, static_cast<int64_t>(before.membership.size()), unbound,
                             std::move(missing)};
}

}  // namespace vantoro::LocalCreateReviewProof
