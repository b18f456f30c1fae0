#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro {

// The signed approval of the browser a setup link named: the approval payload
// (base64url of its exact bytes), the Mac's ECDSA signature of those bytes and
// the HMAC keyed by the link secret, each in base64url.
struct HostEnrollmentApproval {
    int64_t version = 1;
    std::string payload;
    std::string signature;
    std::string mac;

    // The four keys as a JSON value for request bodies; also the stored form.
    nlohmann::ordered_json dictionary() const;
    // The payload's "expires" (milliseconds since 1970). Nothing when the
    // payload is not base64 of a JSON object whose "expires" is an integer
    // within a signed 64 bits: a fraction or a float out of that range is no
    // expiry, as are a string and a missing key.
    std::optional<int64_t> expiry() const;
    // Requires all four keys; throws platform::DecodingError otherwise.
    static HostEnrollmentApproval fromJSON(const nlohmann::json& value);

    bool operator==(const HostEnrollmentApproval&) const = default;
};

}  // namespace vantoro
