#pragma once

#include <cstdint>
#include <vector>

#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/RawSpaceObservation.h"
#include "native/SpacesRuntime/Window.h"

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

    JsonFields::OrderedJson toJson() const;
    static LocalCreateReview fromJson(const JsonFields::Json& json);
};

}  // namespace vantoro
