#include "native/App/diagnostics/CompositionRow.h"

#include "native/App/diagnostics/CompositionRect.h"

namespace vantoro::NativeFullscreenCompositionProbe {

namespace F = platform::JsonFields;

bool Row::operator==(const Row& other) const {
    return id == other.id && pid == other.pid && layer == other.layer && alpha == other.alpha && storeType == other.storeType &&
           onscreen == other.onscreen && frame == other.frame && axMatchCount == other.axMatchCount &&
           axWindowsStatus == other.axWindowsStatus && axRole == other.axRole && axSubrole == other.axSubrole;
}

F::Json Row::toJson() const {
    F::Json json{{"id", id},
                 {"pid", pid},
                 {"layer", layer},
                 {"alpha", alpha},
                 {"storeType", storeType},
                 {"onscreen", onscreen},
                 {"frame", censusRect(frame)},
                 {"cgAllListIndex", cgAllListIndex},
                 {"axMatchCount", axMatchCount},
                 {"axWindowsStatus", axWindowsStatus}};
    if (axRole) json["axRole"] = *axRole;
    if (axSubrole) json["axSubrole"] = *axSubrole;
    return json;
}

Row Row::fromJson(const F::Json& json) {
    F::object(json, "row");
    Row row;
    row.id = F::uint32(F::required(json, "id"));
    row.pid = F::int32(F::required(json, "pid"));
    row.layer = F::int64(F::required(json, "layer"));
    row.alpha = F::number(F::required(json, "alpha"));
    row.storeType = F::int64(F::required(json, "storeType"));
    row.onscreen = F::boolean(F::required(json, "onscreen"));
    row.frame = Rect::fromJson(F::required(json, "frame"));
    row.cgAllListIndex = F::int64(F::required(json, "cgAllListIndex"));
    row.axMatchCount = F::int64(F::required(json, "axMatchCount"));
    row.axWindowsStatus = F::int32(F::required(json, "axWindowsStatus"));
    if (const auto* role = F::optional(json, "axRole")) row.axRole = F::string(*role);
    if (const auto* subrole = F::optional(json, "axSubrole")) row.axSubrole = F::string(*subrole);
    return row;
}

}  // namespace vantoro::NativeFullscreenCompositionProbe
