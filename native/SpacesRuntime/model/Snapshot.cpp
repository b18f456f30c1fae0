#include "native/SpacesRuntime/model/Snapshot.h"

#include <algorithm>

#include "platform/encoding/DecodingError.h"

namespace vantoro {

const Space* Snapshot::firstSpace(uint64_t id) const {
    const auto found = std::find_if(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == id; });
    return found == spaces.end() ? nullptr : &*found;
}

bool Snapshot::hasOrdinarySpace(uint64_t id) const {
    return std::any_of(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == id && space.ordinary; });
}

bool Snapshot::movedExactly(const Snapshot& after, const Window& window, uint64_t from, uint64_t to) const {
    const auto found = membership.find(window);
    if (found == membership.end() || found->second != std::set<uint64_t>{from}) return false;
    Membership expected = membership;
    expected[window] = {to};
    return after.spaces == spaces && after.membership == expected;
}

std::optional<Space> Snapshot::addedDesktop(const Snapshot& after, uint32_t display) const {
    std::vector<Space> added;
    std::vector<Space> kept;
    for (const auto& space : after.spaces) (firstSpace(space.id) ? kept : added).push_back(space);
    if (added.size() != 1 || !added.front().ordinary || added.front().display != display || kept != spaces) return std::nullopt;
    return added.front();
}

platform::JsonFields::OrderedJson Snapshot::toJson() const { return platform::JsonRecord::write(*this); }

Snapshot Snapshot::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Snapshot>(json); }

platform::JsonFields::OrderedJson Snapshot::spacesJson(const std::vector<Space>& spaces) {
    platform::JsonFields::OrderedJson out = platform::JsonFields::OrderedJson::array();
    for (const auto& space : spaces) out.push_back(space.toJson());
    return out;
}

std::vector<Space> Snapshot::spacesFromJson(const platform::JsonFields::Json& json) {
    std::vector<Space> out;
    for (const auto& element : platform::JsonFields::array(json, "spaces")) out.push_back(Space::fromJson(element));
    return out;
}

}  // namespace vantoro
