#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/pairing/ApprovedBrowser.h"
#include "native/App/pairing/HostEnrollmentApproval.h"
#include "platform/encoding/P256SigningKey.h"

namespace vantoro {

// The saved pairing: the website, this Mac's device id and private key, the
// browsers it approved and the approval it signed for the first one. Kept in
// the keychain only (IdentityStore); PrivateKey is a secret, so the record's
// text form leaves it out.
struct HostConfiguration {
    std::optional<HostEnrollmentApproval> EnrollmentApproval;
    std::string Endpoint;
    std::string DeviceID;
    std::string PrivateKey;  // the 32-byte raw P-256 scalar in base64url
    std::string BrowserKey;
    std::optional<std::string> BrowserName;
    std::optional<std::string> OwnerEmail;
    std::optional<double> PairedAt;  // milliseconds since 1970
    std::optional<std::vector<ApprovedBrowser>> ExtraBrowsers;

    // The display names of every approved browser, first one first; a
    // missing name reads "Browser".
    std::vector<std::string> approvedBrowserNames() const;
    // Changes whenever the device or the set of approved browsers changes:
    // DeviceID, BrowserKey, then the extra browsers' keys sorted, joined by "|".
    std::string pairingSignature() const;
    // The device's signing key. Throws MacError::message("Saved device
    // identity is invalid. Pair again.") when PrivateKey is not base64 or
    // base64url, and CryptoError when its bytes are no P-256 private key.
    platform::P256SigningKey signingKey() const;

    // Keys equal the field names, in field order; absent fields are omitted.
    nlohmann::ordered_json json() const;
    // Throws platform::DecodingError for a missing required key or a mistyped field;
    // unknown keys are ignored.
    static HostConfiguration fromJSON(const nlohmann::json& value);

    bool operator==(const HostConfiguration&) const = default;
};

// Names the pairing without its private key.
std::ostream& operator<<(std::ostream& out, const HostConfiguration& configuration);

}  // namespace vantoro
