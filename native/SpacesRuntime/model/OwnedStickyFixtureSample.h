#pragma once

#include "platform/encoding/JsonFields.h"
#include "native/SpacesRuntime/model/StableWindowTagEvidence.h"

namespace vantoro {

// One calibration sample of the sticky-window fixture window.
struct OwnedStickyFixtureSample {
    bool publicCanJoinAllSpaces = false;
    StableWindowTagEvidence tags;

    bool operator==(const OwnedStickyFixtureSample&) const = default;

    platform::JsonFields::OrderedJson toJson() const;
    static OwnedStickyFixtureSample fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
