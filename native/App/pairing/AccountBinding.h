#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro {

// The phone-link account binding: the website and account this Mac is tied
// to, and the private link key it signs its link packets with. Kept in the
// keychain only (AccountStore); LinkKey is a secret, so the record's text form
// leaves it out.
struct AccountBinding {
    std::string Endpoint;
    std::string LinkID;
    std::string LinkKey;  // the 32-byte raw P-256 scalar in base64url
    std::string Email;
    std::string Account;
    double LinkedAt = 0;  // milliseconds since 1970

    // All six keys, in field order.
    nlohmann::ordered_json json() const;
    // Requires all six keys with their types; unknown keys are ignored.
    // Throws platform::DecodingError otherwise.
    static AccountBinding fromJSON(const nlohmann::json& value);

    bool operator==(const AccountBinding&) const = default;
};

// Names the binding without its link key.
std::ostream& operator<<(std::ostream& out, const AccountBinding& binding);

}  // namespace vantoro
