#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/adapter/MissionControlNumericNode.h"

namespace vantoro {

// The shape of the Dock's Mission Control tree, numbers only: kept as the
// receipt of a desktop add that could not start, and read as evidence that
// Mission Control is closed.
struct MissionControlNumericReport {
    static constexpr int64_t kFormat = 1;
    // The codes of the identifiers and roles the walk knows.
    static constexpr int64_t kMissionControl = 1;
    static constexpr int64_t kDisplayGroup = 2;
    static constexpr int64_t kSpaces = 3;
    static constexpr int64_t kAddButton = 4;
    static constexpr int64_t kSpacesList = 5;

    int64_t format = kFormat;
    int64_t dockCount = 0;
    std::vector<MissionControlNumericNode> nodes;
    bool truncated = false;
    // The first failed children read of the walk (-1: answered, but not a
    // list of elements); 0 when all succeeded.
    int32_t childrenError = 0;

    bool operator==(const MissionControlNumericReport&) const = default;

    static int64_t identifierCode(std::string_view identifier);
    static int64_t roleCode(std::string_view role);

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("dockCount", self.dockCount);
        visit("nodes", self.nodes);
        visit("truncated", self.truncated);
        visit("childrenError", self.childrenError);
    }

    platform::JsonFields::OrderedJson toJson() const;
    // Only the JSON shape is checked.
    static MissionControlNumericReport fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
