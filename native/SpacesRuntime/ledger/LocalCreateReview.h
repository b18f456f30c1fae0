#pragma once

#include <cstdint>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// The local review of a create whose outcome was unknown: the observation that
// proves exactly one new ordinary desktop and where every known window is.
struct LocalCreateReview {
    uint64_t space = 0;
    RawSpaceObservation observation;
    LocalSpaceAuthority localAuthority;
    int64_t trackedWindows = 0;
    int64_t unboundSurfaces = 0;
    std::vector<Window> missingWindows;

    bool operator==(const LocalCreateReview&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("space", self.space);
        visit("observation", self.observation);
        visit("localAuthority", self.localAuthority);
        visit("trackedWindows", self.trackedWindows);
        visit("unboundSurfaces", self.unboundSurfaces);
        visit("missingWindows", self.missingWindows, WindowList{});
    }

    platform::JsonFields::OrderedJson toJson() const;
    static LocalCreateReview fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
