#pragma once

#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/StableWindowTagEvidence.h"

namespace vantoro {

// One calibration sample of the sticky-window fixture window.
struct OwnedStickyFixtureSample {
    bool publicCanJoinAllSpaces = false;
    StableWindowTagEvidence tags;

    bool operator==(const OwnedStickyFixtureSample&) const = default;

    JsonFields::OrderedJson toJson() const;
    static OwnedStickyFixtureSample fromJson(const JsonFields::Json& json);
};

}  // namespace vantoro
