#include "native/SpacesRuntime/fullscreen/NativeFullscreenReleaseRetirement.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenReleaseRetirement::AbsentReleaseRead::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["sampledAtUptime"] = sampledAtUptime;
    out["physical"] = physical;
    out["online"] = online;
    out["mirror"] = mirror;
    out["currentSpace"] = currentSpace;
    out["viewport"] = viewport.toJson();
    out["mode"] = mode.toJson();
    out["sourcePIDAbsent"] = sourcePIDAbsent;
    out["sourceWindowAbsent"] = sourceWindowAbsent;
    out["censusCount"] = censusCount;
    out["censusSHA256"] = censusSHA256;
    return out;
}

NativeFullscreenReleaseRetirement::AbsentReleaseRead NativeFullscreenReleaseRetirement::AbsentReleaseRead::fromJson(
    const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    AbsentReleaseRead out;
    out.sampledAtUptime = number(required(json, "sampledAtUptime"));
    out.physical = uint32(required(json, "physical"));
    for (const auto& element : array(required(json, "online"), "online")) out.online.push_back(uint32(element));
    out.mirror = uint32(required(json, "mirror"));
    out.currentSpace = uint64(required(json, "currentSpace"));
    out.viewport = Rect::fromJson(required(json, "viewport"));
    out.mode = NativeFullscreenOriginalMode::fromJson(required(json, "mode"));
    out.sourcePIDAbsent = boolean(required(json, "sourcePIDAbsent"));
    out.sourceWindowAbsent = boolean(required(json, "sourceWindowAbsent"));
    out.censusCount = int64(required(json, "censusCount"));
    out.censusSHA256 = string(required(json, "censusSHA256"));
    return out;
}

platform::JsonFields::OrderedJson NativeFullscreenReleaseRetirement::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["originalJournalSHA256"] = originalJournalSHA256;
    out["binding"] = binding.toJson();
    out["disposition"] = disposition;
    out["historicalReleaseOutcome"] = historicalReleaseOutcome;
    out["sourceDisposition"] = sourceDisposition;
    out["originalRunVerified"] = originalRunVerified;
    out["originalSourceFrameVerified"] = originalSourceFrameVerified;
    out["reviewerOSBuild"] = reviewerOSBuild;
    out["reviewerSourceSHA256"] = reviewerSourceSHA256;
    platform::JsonFields::OrderedJson list = platform::JsonFields::OrderedJson::array();
    for (const auto& read : reads) list.push_back(read.toJson());
    out["reads"] = std::move(list);
    return out;
}

NativeFullscreenReleaseRetirement NativeFullscreenReleaseRetirement::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    NativeFullscreenReleaseRetirement out;
    out.format = int64(required(json, "format"));
    out.originalJournalSHA256 = string(required(json, "originalJournalSHA256"));
    out.binding = NativeFullscreenTeardownBinding::fromJson(required(json, "binding"));
    out.disposition = string(required(json, "disposition"));
    out.historicalReleaseOutcome = string(required(json, "historicalReleaseOutcome"));
    out.sourceDisposition = string(required(json, "sourceDisposition"));
    out.originalRunVerified = boolean(required(json, "originalRunVerified"));
    out.originalSourceFrameVerified = boolean(required(json, "originalSourceFrameVerified"));
    out.reviewerOSBuild = string(required(json, "reviewerOSBuild"));
    out.reviewerSourceSHA256 = string(required(json, "reviewerSourceSHA256"));
    for (const auto& element : array(required(json, "reads"), "reads")) out.reads.push_back(AbsentReleaseRead::fromJson(element));
    return out;
}

}  // namespace vantoro
