#include "native/SpacesRuntime/adapter/MissionControlNumericReport.h"

#include <array>
#include <span>
#include <utility>

namespace vantoro {
namespace {

using CodeTable = std::span<const std::pair<std::string_view, int64_t>>;

int64_t codeOf(std::string_view text, CodeTable table) {
    for (const auto& [name, code] : table) {
        if (name == text) return code;
    }
    return 0;
}

}  // namespace

int64_t MissionControlNumericReport::identifierCode(std::string_view identifier) {
    static constexpr std::array<std::pair<std::string_view, int64_t>, 5> kIdentifiers = {{
        {"mc", kMissionControl},
        {"mc.display", kDisplayGroup},
        {"mc.spaces", kSpaces},
        {"mc.spaces.add", kAddButton},
        {"mc.spaces.list", kSpacesList},
    }};
    return codeOf(identifier, kIdentifiers);
}

int64_t MissionControlNumericReport::roleCode(std::string_view role) {
    static constexpr std::array<std::pair<std::string_view, int64_t>, 4> kRoles = {{
        {"AXGroup", 1},
        {"AXButton", 2},
        {"AXList", 3},
        {"AXWindow", 4},
    }};
    return codeOf(role, kRoles);
}

platform::JsonFields::OrderedJson MissionControlNumericReport::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["dockCount"] = dockCount;
    platform::JsonFields::OrderedJson list = platform::JsonFields::OrderedJson::array();
    for (const auto& node : nodes) list.push_back(node.toJson());
    out["nodes"] = std::move(list);
    out["truncated"] = truncated;
    out["childrenError"] = childrenError;
    return out;
}

MissionControlNumericReport MissionControlNumericReport::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "MissionControlNumericReport");
    MissionControlNumericReport report;
    report.format = int64(required(json, "format"));
    report.dockCount = int64(required(json, "dockCount"));
    for (const auto& node : array(required(json, "nodes"), "nodes")) {
        report.nodes.push_back(MissionControlNumericNode::fromJson(node));
    }
    report.truncated = boolean(required(json, "truncated"));
    report.childrenError = int32(required(json, "childrenError"));
    return report;
}

}  // namespace vantoro
