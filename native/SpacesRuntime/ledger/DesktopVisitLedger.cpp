#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro {

platform::JsonFields::OrderedJson DesktopVisitLedger::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["run"] = platform::JsonFields::uuidText(run);
    out["display"] = display;
    out["original"] = original;
    out["baseline"] = baseline.toJson();
    platform::JsonFields::OrderedJson list = platform::JsonFields::OrderedJson::array();
    for (const auto& visit : visits) list.push_back(visit.toJson());
    out["visits"] = std::move(list);
    platform::JsonFields::OrderedJson restores = platform::JsonFields::OrderedJson::array();
    for (const auto& [id, finished] : frameRestores) {
        restores.push_back(platform::JsonFields::uuidText(id));
        restores.push_back(finished);
    }
    out["frameRestores"] = std::move(restores);
    if (continuations) {
        platform::JsonFields::OrderedJson snapshots = platform::JsonFields::OrderedJson::array();
        for (const auto& snapshot : *continuations) snapshots.push_back(snapshot.toJson());
        out["continuations"] = std::move(snapshots);
    }
    return out;
}

DesktopVisitLedger DesktopVisitLedger::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "The visit ledger");
    DesktopVisitLedger out;
    out.format = int64(required(json, "format"));
    out.run = uuid(required(json, "run"));
    out.display = uint32(required(json, "display"));
    out.original = uint64(required(json, "original"));
    out.baseline = Snapshot::fromJson(required(json, "baseline"));
    for (const auto& element : array(required(json, "visits"), "visits")) out.visits.push_back(DesktopVisitRecord::fromJson(element));
    const auto& restores = array(required(json, "frameRestores"), "frameRestores");
    if (restores.size() % 2 != 0) throw platform::DecodingError("frameRestores has an odd number of elements.");
    for (size_t index = 0; index < restores.size(); index += 2) {
        if (!out.frameRestores.emplace(uuid(restores[index]), boolean(restores[index + 1])).second) {
            throw platform::DecodingError("frameRestores names a frame intent twice.");
        }
    }
    if (const Json* value = optional(json, "continuations")) {
        out.continuations.emplace();
        for (const auto& element : array(*value, "continuations")) out.continuations->push_back(Snapshot::fromJson(element));
    }
    return out;
}

}  // namespace vantoro
