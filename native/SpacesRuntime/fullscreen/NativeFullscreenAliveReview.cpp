#include "native/SpacesRuntime/fullscreen/NativeFullscreenAliveReview.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenAliveReview::AliveRead::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["sampledAtUptime"] = sampledAtUptime;
    out["source"] = source.toJson();
    out["frame"] = frame.toJson();
    out["viewport"] = viewport.toJson();
    out["mode"] = mode.toJson();
    out["topology"] = topology.toJson();
    out["foregroundPID"] = foregroundPID;
    out["foregroundEpoch"] = foregroundEpoch;
    return out;
}

NativeFullscreenAliveReview::AliveRead NativeFullscreenAliveReview::AliveRead::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    AliveRead out;
    out.sampledAtUptime = number(required(json, "sampledAtUptime"));
    out.source = NativeFullscreenSource::fromJson(required(json, "source"));
    out.frame = Rect::fromJson(required(json, "frame"));
    out.viewport = Rect::fromJson(required(json, "viewport"));
    out.mode = NativeFullscreenOriginalMode::fromJson(required(json, "mode"));
    out.topology = NativeMirrorRouteObservation::fromJson(required(json, "topology"));
    out.foregroundPID = int32(required(json, "foregroundPID"));
    out.foregroundEpoch = uint64(required(json, "foregroundEpoch"));
    return out;
}

platform::JsonFields::OrderedJson NativeFullscreenAliveReview::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["originalJournalSHA256"] = originalJournalSHA256;
    out["binding"] = binding.toJson();
    out["disposition"] = disposition;
    out["originalRunVerified"] = originalRunVerified;
    out["selectionIssued"] = selectionIssued;
    out["reviewerOSBuild"] = reviewerOSBuild;
    out["reviewerSourceSHA256"] = reviewerSourceSHA256;
    out["forwardSHA256"] = forwardSHA256;
    out["effectsSHA256"] = effectsSHA256;
    platform::JsonFields::putOptional(out, "confirmedReturnSHA256", confirmedReturnSHA256, [](const std::string& value) { return value; });
    platform::JsonFields::OrderedJson list = platform::JsonFields::OrderedJson::array();
    for (const auto& read : reads) list.push_back(read.toJson());
    out["reads"] = std::move(list);
    return out;
}

NativeFullscreenAliveReview NativeFullscreenAliveReview::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    NativeFullscreenAliveReview out;
    out.format = int64(required(json, "format"));
    out.originalJournalSHA256 = string(required(json, "originalJournalSHA256"));
    out.binding = NativeFullscreenTeardownBinding::fromJson(required(json, "binding"));
    out.disposition = string(required(json, "disposition"));
    out.originalRunVerified = boolean(required(json, "originalRunVerified"));
    out.selectionIssued = boolean(required(json, "selectionIssued"));
    out.reviewerOSBuild = string(required(json, "reviewerOSBuild"));
    out.reviewerSourceSHA256 = string(required(json, "reviewerSourceSHA256"));
    out.forwardSHA256 = string(required(json, "forwardSHA256"));
    out.effectsSHA256 = string(required(json, "effectsSHA256"));
    if (const Json* value = optional(json, "confirmedReturnSHA256")) out.confirmedReturnSHA256 = string(*value);
    for (const auto& element : array(required(json, "reads"), "reads")) out.reads.push_back(AliveRead::fromJson(element));
    return out;
}

}  // namespace vantoro
