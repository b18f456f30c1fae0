#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/encoding/JsonFields.h"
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

    // The two maps, keyed by numbers, are flat arrays alternating key and value.
    platform::JsonFields::OrderedJson toJson() const;
    static NativeMirrorRouteObservation fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
