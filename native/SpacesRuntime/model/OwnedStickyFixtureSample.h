#pragma once

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/StableWindowTagEvidence.h"

namespace vantoro {

// One calibration sample of the sticky-window fixture window.
struct OwnedStickyFixtureSample {
    bool publicCanJoinAllSpaces = false;
    StableWindowTagEvidence tags;

    bool operator==(const OwnedStickyFixtureSample&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("publicCanJoinAllSpaces", self.publicCanJoinAllSpaces);
        visit("tags", self.tags);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static OwnedStickyFixtureSample fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
