#include "native/SpacesRuntime/ledger/LocalUnknownReverseReview.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalUnknownReverseReview::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["version"] = version;
    out["selected"] = platform::JsonFields::uuidText(selected);
    out["sourceJournal"] = platform::JsonFields::base64(sourceJournal);
    out["sourceSHA256"] = sourceSHA256;
    out["observation"] = observation.toJson();
    out["local"] = local.toJson();
    platform::JsonFields::OrderedJson moves = platform::JsonFields::OrderedJson::array();
    for (const auto& move : freshMoves) moves.push_back(move.toJson());
    out["freshMoves"] = std::move(moves);
    platform::JsonFields::OrderedJson skips = platform::JsonFields::OrderedJson::array();
    for (const auto& [number, reason] : skipped) {
        skips.push_back(number);
        skips.push_back(reason);
    }
    out["skipped"] = std::move(skips);
    return out;
}

LocalUnknownReverseReview LocalUnknownReverseReview::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    LocalUnknownReverseReview out;
    out.version = int64(required(json, "version"));
    out.selected = uuid(required(json, "selected"));
    out.sourceJournal = bytes(required(json, "sourceJournal"));
    out.sourceSHA256 = string(required(json, "sourceSHA256"));
    out.observation = RawSpaceObservation::fromJson(required(json, "observation"));
    out.local = LocalSpaceAuthority::fromJson(required(json, "local"));
    for (const auto& element : array(required(json, "freshMoves"), "freshMoves")) {
        out.freshMoves.push_back(FreshLocalRestoreMove::fromJson(element));
    }
    const auto& skips = array(required(json, "skipped"), "skipped");
    if (skips.size() % 2 != 0) throw platform::DecodingError("skipped has an odd number of elements.");
    for (size_t index = 0; index < skips.size(); index += 2) out.skipped[uint32(skips[index])] = string(skips[index + 1]);
    return out;
}

}  // namespace vantoro
