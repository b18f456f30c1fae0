#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/Space.h"
#include "native/SpacesRuntime/Window.h"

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

    // The membership is one flat array alternating a Window object and the
    // array of its Space ids.
    JsonFields::OrderedJson toJson() const;
    static Snapshot fromJson(const JsonFields::Json& json);

    static JsonFields::OrderedJson membershipJson(const Membership& membership);
    static Membership membershipFromJson(const JsonFields::Json& json);
    static JsonFields::OrderedJson spacesJson(const std::vector<Space>& spaces);
    static std::vector<Space> spacesFromJson(const JsonFields::Json& json);
};

}  // namespace vantoro
