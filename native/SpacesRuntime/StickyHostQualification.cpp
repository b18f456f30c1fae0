#include "native/SpacesRuntime/StickyHostQualification.h"

#include "native/SpacesRuntime/Sha256Text.h"
#include "platform/JsonWriter.h"

namespace vantoro {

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
