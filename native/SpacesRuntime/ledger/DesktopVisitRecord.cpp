#include "native/SpacesRuntime/ledger/DesktopVisitRecord.h"

#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

platform::JsonFields::OrderedJson DesktopVisitRecord::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["id"] = platform::JsonFields::uuidText(id);
    out["from"] = from;
    out["to"] = to;
    out["phase"] = phase == Phase::unknown ? "unknown" : "confirmed";
    platform::JsonFields::putOptional(out, "observedSpaces", observedSpaces, [](const auto& spaces) { return Snapshot::spacesJson(spaces); });
    return out;
}

DesktopVisitRecord DesktopVisitRecord::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    DesktopVisitRecord out;
    out.id = uuid(required(json, "id"));
    out.from = uint64(required(json, "from"));
    out.to = uint64(required(json, "to"));
    const std::string phase = string(required(json, "phase"));
    if (phase == "unknown") {
        out.phase = Phase::unknown;
    } else if (phase == "confirmed") {
        out.phase = Phase::confirmed;
    } else {
        throw platform::DecodingError("A visit phase is not known.");
    }
    if (const Json* spaces = optional(json, "observedSpaces")) out.observedSpaces = Snapshot::spacesFromJson(*spaces);
    return out;
}

}  // namespace vantoro
