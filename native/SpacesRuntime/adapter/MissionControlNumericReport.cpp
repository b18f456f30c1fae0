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

platform::JsonFields::OrderedJson MissionControlNumericReport::toJson() const { return platform::JsonRecord::write(*this); }

MissionControlNumericReport MissionControlNumericReport::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "MissionControlNumericReport");
    return platform::JsonRecord::read<MissionControlNumericReport>(json);
}

}  // namespace vantoro
