#include "native/SpacesRuntime/ledger/ReviewedLegacyBridge.h"

#include "platform/encoding/Sha256.h"

namespace vantoro {

bool ReviewedLegacyBridge::wellFormed() const {
    return platform::Sha256::isDigest(sourceBridgeSHA256) && platform::Sha256::isDigest(signedManifestSHA256);
}

platform::JsonFields::OrderedJson ReviewedLegacyBridge::toJson() const { return platform::JsonRecord::write(*this); }

ReviewedLegacyBridge ReviewedLegacyBridge::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<ReviewedLegacyBridge>(json);
}

}  // namespace vantoro
