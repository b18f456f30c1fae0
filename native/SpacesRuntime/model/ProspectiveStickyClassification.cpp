#include "native/SpacesRuntime/model/ProspectiveStickyClassification.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "platform/encoding/Sha256.h"

namespace vantoro {
namespace {

std::set<uint64_t> requireWellFormedSpaces(const std::vector<Space>& spaces, size_t minimum) {
    requireProof(spaces.size() >= minimum && spaces.size() <= 128);
    std::set<uint64_t> ids;
    for (const auto& space : spaces) requireProof(space.id != 0 && space.display != 0 && ids.insert(space.id).second);
    return ids;
}

}  // namespace

uint64_t ProspectiveStickyClassification::prove(uint32_t display, const Snapshot& before, const Snapshot& after) const {
    requireProof(hostQualified && platform::Sha256::isDigest(qualificationDigest));
    for (const auto& window : controlled) requireProof(sticky.count(window) == 0 && before.membership.count(window) != 0);
    for (const auto& window : sticky) requireProof(before.membership.count(window) != 0);
    const std::set<uint64_t> beforeIDs = requireWellFormedSpaces(before.spaces, 1);
    requireWellFormedSpaces(after.spaces, 0);
    requireProof(before.membership.size() <= 512 && after.membership.size() <= 512);
    std::set<uint32_t> numbers;
    for (const auto& [window, spaces] : before.membership) {
        requireProof(window.id != 0 && window.pid >= 1 && window.processEpoch != 0 && numbers.insert(window.id).second);
        requireProof(std::includes(beforeIDs.begin(), beforeIDs.end(), spaces.begin(), spaces.end()));
    }
    std::vector<Space> added;
    std::vector<Space> kept;
    for (const auto& space : after.spaces) (beforeIDs.count(space.id) ? kept : added).push_back(space);
    requireProof(added.size() == 1 && added.front().ordinary && added.front().display == display && kept == before.spaces);
    const uint64_t created = added.front().id;

    std::set<uint64_t> specialIDs;
    for (const auto& space : before.spaces) {
        if (!space.ordinary) specialIDs.insert(space.id);
    }
    requireProof(before.membership.size() == after.membership.size());
    for (const auto& [window, spaces] : before.membership) {
        const auto found = after.membership.find(window);
        requireProof(found != after.membership.end());
        if (found->second == spaces) continue;
        const bool onSpecial = std::any_of(spaces.begin(), spaces.end(), [&](uint64_t id) { return specialIDs.count(id); });
        std::set<uint64_t> widened = spaces;
        widened.insert(created);
        requireProof(sticky.count(window) != 0 && !onSpecial && found->second == widened);
    }
    return created;
}

}  // namespace vantoro
