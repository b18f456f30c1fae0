#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/pairing/HostEnrollmentApproval.h"
#include "platform/encoding/P256SigningKey.h"

namespace vantoro {

// What a setup link says about the browser that asks to control this Mac,
// checked strictly. The link secret keys the approval's MAC and never
// appears in any text made of the context.
struct HostEnrollmentContext {
    std::string origin;
    std::string code;
    std::string codeHash;
    std::string nonce;       // base64url text, as in the link
    std::string browserKey;  // base64url text, as in the link
    std::string requestId;
    int64_t createdAt = 0;  // milliseconds since 1970
    int64_t expires = 0;
    std::array<uint8_t, 32> secret{};

    // Parses the setup link `text` (an https origin in `allowedOrigins`, then
    // "#vantoro-pair-v2=" and the canonical base64url of the ten-key payload)
    // at time `now` (milliseconds since 1970). Throws HostEnrollmentError
    // (invalidLink, or expired outside the two-minute window), the JSON
    // parser's error for payload bytes that are not JSON, and CryptoError for
    // a browser key that is not on the curve.
    static HostEnrollmentContext parse(const std::string& text, const std::set<std::string>& allowedOrigins, int64_t now);
    // The bytes of a canonical base64url text of at most `maximum` bytes;
    // throws HostEnrollmentError::Case::invalidLink otherwise.
    static std::vector<uint8_t> decode(std::string_view text, size_t maximum);
    // A JSON integer: a finite number without fraction, not a boolean, of
    // magnitude at most 2^53 - 1; `value` is nullptr when absent. Throws
    // invalidLink otherwise.
    static int64_t integer(const nlohmann::ordered_json* value);

    // Throws expired unless `now` lies in the link's two minutes from
    // createdAt; up to 5 s before it counts too, for the clocks' skew.
    void checkWindow(int64_t now) const;
    // Checks the browser the website reported for the link's code: the
    // window first (expired), then the exact key and request id texts
    // (browserMismatch).
    void verifyBrowser(const std::string& reportedBrowserKey, const std::string& reportedRequestId, int64_t now) const;
    // Signs the approval of the link's browser with this Mac's key at `now`.
    // Repeats verifyBrowser with the link's own request id; a device id not of
    // the form "mac_" plus 22 base64url characters is invalidLink.
    HostEnrollmentApproval approve(const platform::P256SigningKey& host, const std::string& deviceID,
                                   const std::string& serverBrowserKey, int64_t now) const;

    // "Host enrollment context (secret redacted)", the only text of a context.
    std::string description() const;

    bool operator==(const HostEnrollmentContext&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HostEnrollmentContext& context);

}  // namespace vantoro
