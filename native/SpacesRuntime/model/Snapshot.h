#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Space.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// Window to the ids of the Spaces it is shown on.
using Membership = std::map<Window, std::set<uint64_t>>;

// One observation of the Spaces (in window-server order) and of the Spaces each
// observed window belongs to. Order of `spaces` matters for equality; order
// within the membership never does.
struct Snapshot {
    std::vector<Space> spaces;
    Membership membership;

    bool operator==(const Snapshot&) const = default;

    // The first listed Space with `id`; nullptr when none is listed.
    const Space* firstSpace(uint64_t id) const;
    // Some listed Space with `id` is an ordinary desktop.
    bool hasOrdinarySpace(uint64_t id) const;
    // `after` is exactly this observation with `window` moved from `from` to
    // `to`: it was on {from} alone, the Space list is unchanged and only its
    // membership became {to}.
    bool movedExactly(const Snapshot& after, const Window& window, uint64_t from, uint64_t to) const;
    // The one Space `after` adds to this list when it is an ordinary desktop of
    // `display` and every other Space is kept in order; nothing otherwise.
    // Memberships are not compared.
    std::optional<Space> addedDesktop(const Snapshot& after, uint32_t display) const;

    // The membership is one flat array alternating a Window object and the
    // array of its Space ids; a window named twice keeps its later pair.
    using MembershipCodec =
        platform::JsonRecord::FlatPairs<Window, std::set<uint64_t>, platform::JsonRecord::RepeatedKey::keepLater>;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("spaces", self.spaces);
        visit("membership", self.membership, MembershipCodec{});
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Snapshot fromJson(const platform::JsonFields::Json& json);

    static platform::JsonFields::OrderedJson spacesJson(const std::vector<Space>& spaces);
    static std::vector<Space> spacesFromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
