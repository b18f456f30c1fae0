#include "native/SpacesRuntime/StickyHostQualification.h"

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/Sha256Text.h"
#include "platform/JsonWriter.h"

namespace vantoro {

namespace {

bool stable(const OwnedStickyFixtureSample& sample) { return sample.tags.first == sample.tags.second && sample.tags.first != 0; }

}  // namespace

void StickyHostQualification::validate() const {
    const bool hostWellFormed = !osBuild.empty() && osBuild.size() <= NativeQualifiedStickyProvider::kBuildLimit &&
                                Sha256Text::isDigest(nativeSourceSHA256);
    const auto& window = sticky.tags.window;
    const bool oneWindow = normalBefore.tags.window == window && normalAfter.tags.window == window;
    const bool joinsAsSampled =
        !normalBefore.publicCanJoinAllSpaces && sticky.publicCanJoinAllSpaces && !normalAfter.publicCanJoinAllSpaces;
    const uint64_t normal = normalBefore.tags.first;
    const bool tagsAgree = normal == normalAfter.tags.first && (normal & mask) == 0 && (sticky.tags.first & mask) == mask;
    const bool consistent = hostWellFormed && mask != 0 && oneWindow && stable(normalBefore) && stable(sticky) &&
                            stable(normalAfter) && joinsAsSampled && tagsAgree;
    if (!consistent) throw JournalError(JournalError::Case::invalidProof);
}

std::string StickyHostQualification::digest() const {
    try {
        return Sha256Text::of(platform::JsonWriter::canonical(toJson()));
    } catch (const platform::JsonWriteError&) {
        return "";
    }
}

JsonFields::OrderedJson StickyHostQualification::toJson() const {
    JsonFields::OrderedJson out;
    out["osBuild"] = osBuild;
    out["nativeSourceSHA256"] = nativeSourceSHA256;
    out["mask"] = mask;
    out["normalBefore"] = normalBefore.toJson();
    out["sticky"] = sticky.toJson();
    out["normalAfter"] = normalAfter.toJson();
    return out;
}

StickyHostQualification StickyHostQualification::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    StickyHostQualification out;
    out.osBuild = string(required(json, "osBuild"));
    out.nativeSourceSHA256 = string(required(json, "nativeSourceSHA256"));
    out.mask = uint64(required(json, "mask"));
    out.normalBefore = OwnedStickyFixtureSample::fromJson(required(json, "normalBefore"));
    out.sticky = OwnedStickyFixtureSample::fromJson(required(json, "sticky"));
    out.normalAfter = OwnedStickyFixtureSample::fromJson(required(json, "normalAfter"));
    return out;
}

}  // namespace vantoro
