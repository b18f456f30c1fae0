#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro {

// The one record that leaves the Mac for the paired website's diagnostics
// endpoint: an identifier, a type, a time, the application's version and
// named integers from a fixed allow-list of 190 names, each with its range.
// It carries no text chosen by the user, no image and no credential.
struct RemoteDiagnosticIncident {
    using Fields = std::map<std::string, int64_t>;
    static constexpr int64_t atLimit = 9'999'999'999'999;

    std::string reportId;
    std::string type;
    int64_t at = 0;
    std::string appVersion;
    Fields fields;

    bool operator==(const RemoteDiagnosticIncident&) const = default;

    // Every rule of the record: an upper-case canonical UUID, a known type,
    // `at` within 0...atLimit, a three-part version, allow-listed fields
    // inside their ranges, and a well-made trail snapshot.
    bool valid() const;
    // Whether one allow-listed name's value lies in its range; a name outside
    // the allow-list gets the base range.
    static bool validValue(const std::string& name, int64_t value);
    // The allowed integer fields of a loosely typed map: booleans, fractions,
    // non-finite and out-of-range values and unknown names are dropped.
    static Fields filtered(const nlohmann::json& values);
    // The 190 names.
    static const std::set<std::string>& allowList();

    // The request body and the stored form: exactly the five keys.
    nlohmann::json body() const;
    // All five keys with their types, other keys ignored; a DecodingError
    // otherwise. The result is still to be judged by valid().
    static RemoteDiagnosticIncident decode(const nlohmann::json& value);
};

}  // namespace vantoro
