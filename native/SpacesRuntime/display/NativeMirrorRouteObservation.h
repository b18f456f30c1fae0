#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Space.h"

namespace vantoro {

// One reading of the display and Spaces topology: the Spaces of all displays,
// the online displays, which display each one mirrors (0 for none) and each
// display's current Space.
struct NativeMirrorRouteObservation {
    std::vector<Space> spaces;
    std::set<uint32_t> online;
    std::map<uint32_t, uint32_t> mirrors;
    std::map<uint32_t, uint64_t> current;

    bool operator==(const NativeMirrorRouteObservation&) const = default;

    // The two maps, keyed by display numbers, are flat arrays alternating key
    // and value; a display named twice makes the reading unreadable.
    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        using platform::JsonRecord::FlatPairs;
        using platform::JsonRecord::Functions;
        using platform::JsonRecord::RepeatedKey;
        visit("spaces", self.spaces, Functions<&Snapshot::spacesJson, &Snapshot::spacesFromJson>{});
        visit("online", self.online);
        visit("mirrors", self.mirrors, FlatPairs<uint32_t, uint32_t, RepeatedKey::refuse>{});
        visit("current", self.current, FlatPairs<uint32_t, uint64_t, RepeatedKey::refuse>{});
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeMirrorRouteObservation fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
