#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewRecords.h"

namespace vantoro::NativeDesktopVisitReview {

platform::JsonFields::OrderedJson Review::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["parentRun"] = parentRun.string();
    out["filename"] = filename;
    out["visitSHA256"] = visitSHA256;
    out["intentsSHA256"] = intentsSHA256;
    out["baselineSHA256"] = baselineSHA256;
    out["parentExtraSHA256"] = platform::JsonFields::object(parentExtraSHA256);
    out["originalSourceManifest"] = platform::JsonFields::base64(originalSourceManifest);
    out["originalSourceSHA256"] = originalSourceSHA256;
    out["reviewerSourceSHA256"] = reviewerSourceSHA256;
    out["osBuild"] = osBuild;
    out["historicalOutcome"] = historicalOutcome;
    out["remainingOldAuthority"] = remainingOldAuthority;
    out["source"] = source.toJson();
    out["navigationFrame"] = navigationFrame.toJson();
    out["observation"] = observation.toJson();
    out["current"] = current;
    out["childRun"] = childRun.string();
    out["local"] = local.toJson();
    platform::JsonFields::putOptional(out, "historicalTarget", historicalTarget, [](uint64_t value) { return value; });
    platform::JsonFields::putOptional(out, "observationSHA256", observationSHA256, [](const std::string& value) { return value; });
    return out;
}

Review Review::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "A desktop-visit review");
    Review out;
    out.format = int64(required(json, "format"));
    out.parentRun = uuid(required(json, "parentRun"));
    out.filename = string(required(json, "filename"));
    out.visitSHA256 = string(required(json, "visitSHA256"));
    out.intentsSHA256 = string(required(json, "intentsSHA256"));
    out.baselineSHA256 = string(required(json, "baselineSHA256"));
    out.parentExtraSHA256 = stringMap(required(json, "parentExtraSHA256"));
    out.originalSourceManifest = bytes(required(json, "originalSourceManifest"));
    out.originalSourceSHA256 = string(required(json, "originalSourceSHA256"));
    out.reviewerSourceSHA256 = string(required(json, "reviewerSourceSHA256"));
    out.osBuild = string(required(json, "osBuild"));
    out.historicalOutcome = string(required(json, "historicalOutcome"));
    out.remainingOldAuthority = string(required(json, "remainingOldAuthority"));
    out.source = NativeFullscreenSource::fromJson(required(json, "source"));
    out.navigationFrame = FrameBox::fromJson(required(json, "navigationFrame"));
    out.observation = Snapshot::fromJson(required(json, "observation"));
    out.current = uint64(required(json, "current"));
    out.childRun = uuid(required(json, "childRun"));
    out.local = LocalSpaceAuthority::fromJson(required(json, "local"));
    if (const auto* target = optional(json, "historicalTarget")) out.historicalTarget = uint64(*target);
    if (const auto* hash = optional(json, "observationSHA256")) out.observationSHA256 = string(*hash);
    return out;
}

platform::JsonFields::OrderedJson ReturnRequest::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["reviewSHA256"] = reviewSHA256;
    out["parentRun"] = parentRun.string();
    out["from"] = from;
    out["to"] = to;
    out["before"] = before.toJson();
    out["local"] = local.toJson();
    out["reviewerSourceSHA256"] = reviewerSourceSHA256;
    return out;
}

ReturnRequest ReturnRequest::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "A fresh-return request");
    ReturnRequest out;
    out.format = int64(required(json, "format"));
    out.reviewSHA256 = string(required(json, "reviewSHA256"));
    out.parentRun = uuid(required(json, "parentRun"));
    out.from = uint64(required(json, "from"));
    out.to = uint64(required(json, "to"));
    out.before = Snapshot::fromJson(required(json, "before"));
    out.local = LocalSpaceAuthority::fromJson(required(json, "local"));
    out.reviewerSourceSHA256 = string(required(json, "reviewerSourceSHA256"));
    return out;
}

platform::JsonFields::OrderedJson ReturnComplete::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["requestSHA256"] = requestSHA256;
    out["reviewSHA256"] = reviewSHA256;
    out["after"] = after.toJson();
    out["observedCurrent"] = observedCurrent;
    out["reviewerSourceSHA256"] = reviewerSourceSHA256;
    out["navigationFrame"] = navigationFrame.toJson();
    out["actualAXFullscreenVerified"] = actualAXFullscreenVerified;
    return out;
}

ReturnComplete ReturnComplete::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "A fresh-return completion");
    ReturnComplete out;
    out.format = int64(required(json, "format"));
    out.requestSHA256 = string(required(json, "requestSHA256"));
    out.reviewSHA256 = string(required(json, "reviewSHA256"));
    out.after = Snapshot::fromJson(required(json, "after"));
    out.observedCurrent = uint64(required(json, "observedCurrent"));
    out.reviewerSourceSHA256 = string(required(json, "reviewerSourceSHA256"));
    out.navigationFrame = FrameBox::fromJson(required(json, "navigationFrame"));
    out.actualAXFullscreenVerified = boolean(required(json, "actualAXFullscreenVerified"));
    return out;
}

}  // namespace vantoro::NativeDesktopVisitReview
