#pragma once

#include <string>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// Two digests a setup no-dispatch receipt may carry; with them the receipt
// accepts the move result of the earlier bridge, which had no version key.
struct ReviewedLegacyBridge {
    std::string sourceBridgeSHA256;
    std::string signedManifestSHA256;

    bool operator==(const ReviewedLegacyBridge&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("sourceBridgeSHA256", self.sourceBridgeSHA256);
        visit("signedManifestSHA256", self.signedManifestSHA256);
    }

    // Both exactly 64 lower-case hexadecimal digits.
    bool wellFormed() const;

    platform::JsonFields::OrderedJson toJson() const;
    static ReviewedLegacyBridge fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
