#include "native/SpacesRuntime/ledger/ReviewedLegacyBridge.h"

#include "platform/encoding/Sha256.h"

namespace vantoro {

bool ReviewedLegacyBridge::wellFormed() const {
    return platform::Sha256::isDigest(sourceBridgeSHA256) && platform::Sha256::isDigest(signedManifestSHA256);
}

platform::JsonFields::OrderedJson ReviewedLegacyBridge::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["sourceBridgeSHA256"] = sourceBridgeSHA256;
    out["signedManifestSHA256"] = signedManifestSHA256;
    return out;
}

ReviewedLegacyBridge ReviewedLegacyBridge::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return ReviewedLegacyBridge{string(required(json, "sourceBridgeSHA256")), string(required(json, "signedManifestSHA256"))};
}

}  // namespace vantoro
