#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/pairing/HostEnrollmentApproval.h"

namespace vantoro {

// One browser approved after the pairing's first one.
struct ApprovedBrowser {
    std::string Key;  // the browser's public key text
    std::optional<std::string> Name;
    std::optional<double> PairedAt;  // milliseconds since 1970
    std::optional<HostEnrollmentApproval> EnrollmentApproval;

    // Keys equal the field names, in field order; absent fields are omitted.
    nlohmann::ordered_json json() const;
    // Throws platform::DecodingError for a missing Key or a mistyped field.
    static ApprovedBrowser fromJSON(const nlohmann::json& value);

    bool operator==(const ApprovedBrowser&) const = default;
};

}  // namespace vantoro
