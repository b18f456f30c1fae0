#include "native/SpacesRuntime/ReviewedLegacyBridge.h"

#include "native/SpacesRuntime/Sha256Text.h"

namespace vantoro {

bool ReviewedLegacyBridge::wellFormed() const {
    return Sha256Text::isDigest(sourceBridgeSHA256) && Sha256Text::isDigest(signedManifestSHA256);
}

JsonFields::OrderedJson ReviewedLegacyBridge::toJson() const {
    JsonFields::OrderedJson out;
    out["sourceBridgeSHA256"] = sourceBridgeSHA256;
    out["signedManifestSHA256"] = signedManifestSHA256;
    return out;
}

ReviewedLegacyBridge ReviewedLegacyBridge::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return ReviewedLegacyBridge{string(required(json, "sourceBridgeSHA256")), string(required(json, "signedManifestSHA256"))};
}

}  // namespace vantoro
