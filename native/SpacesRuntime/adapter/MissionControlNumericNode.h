#pragma once

#include <cstdint>
#include <optional>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// One element of the Dock's Mission Control tree, as numbers only: no text of
// the user's desktop is ever recorded.
struct MissionControlNumericNode {
    // Level below the Dock's application element (its children are 0).
    int64_t depth = 0;
    // Codes of the "AXIdentifier" and "AXRole" texts; 0 for anything else.
    int64_t identifier = 0;
    int64_t role = 0;
    int32_t identifierError = 0;
    int32_t roleError = 0;
    // 0 none, 1 number, 2 Boolean, 3 text, 4 another kind of value.
    int64_t displayType = 0;
    int32_t displayError = 0;
    std::optional<uint32_t> displayID;

    bool operator==(const MissionControlNumericNode&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("depth", self.depth);
        visit("identifier", self.identifier);
        visit("role", self.role);
        visit("identifierError", self.identifierError);
        visit("roleError", self.roleError);
        visit("displayType", self.displayType);
        visit("displayError", self.displayError);
        visit("displayID", self.displayID);
    }

    platform::JsonFields::OrderedJson toJson() const;
    // Only the JSON shape is checked.
    static MissionControlNumericNode fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
