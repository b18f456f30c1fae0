#include "native/App/pairing/HostConfiguration.h"

#include <algorithm>


#include "native/App/pairing/MacError.h"
#include "platform/encoding/JsonFields.h"

namespace vantoro {

std::vector<std::string> HostConfiguration::approvedBrowserNames() const {
    std::vector<std::string> names{BrowserName.value_or("Browser")};
    for (const ApprovedBrowser& browser : ExtraBrowsers.value_or(std::vector<ApprovedBrowser>{})) {
        names.push_back(browser.Name.value_or("Browser"));
    }
    return names;
}

std::string HostConfiguration::pairingSignature() const {
    std::vector<std::string> extraKeys;
    for (const ApprovedBrowser& browser : ExtraBrowsers.value_or(std::vector<ApprovedBrowser>{})) {
        extraKeys.push_back(browser.Key);
    }
    std::sort(extraKeys.begin(), extraKeys.end());
    std::string signature = DeviceID + "|" + BrowserKey;
    for (const std::string& key : extraKeys) signature += "|" + key;
    return signature;
}

platform::P256SigningKey HostConfiguration::signingKey() const {
    auto key = platform::P256SigningKey::fromBase64Raw(PrivateKey);
    if (!key) throw MacError::message("Saved device identity is invalid. Pair again.");
    return *key;
}

nlohmann::ordered_json HostConfiguration::json() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (EnrollmentApproval) object["EnrollmentApproval"] = EnrollmentApproval->dictionary();
    object["Endpoint"] = Endpoint;
    object["DeviceID"] = DeviceID;
    object["PrivateKey"] = PrivateKey;
    object["BrowserKey"] = BrowserKey;
    if (BrowserName) object["BrowserName"] = *BrowserName;
    if (OwnerEmail) object["OwnerEmail"] = *OwnerEmail;
    if (PairedAt) object["PairedAt"] = *PairedAt;
    if (ExtraBrowsers) {
        nlohmann::ordered_json browsers = nlohmann::ordered_json::array();
        for (const ApprovedBrowser& browser : *ExtraBrowsers) browsers.push_back(browser.json());
        object["ExtraBrowsers"] = std::move(browsers);
    }
    return object;
}

HostConfiguration HostConfiguration::fromJSON(const nlohmann::json& value) {
    using namespace platform::JsonFields;
    HostConfiguration configuration;
    if (const auto* approval = optional(value, "EnrollmentApproval")) {
        configuration.EnrollmentApproval = HostEnrollmentApproval::fromJSON(*approval);
    }
    configuration.Endpoint = string(required(value, "Endpoint"));
    configuration.DeviceID = string(required(value, "DeviceID"));
    configuration.PrivateKey = string(required(value, "PrivateKey"));
    configuration.BrowserKey = string(required(value, "BrowserKey"));
    if (const auto* name = optional(value, "BrowserName")) configuration.BrowserName = string(*name);
    if (const auto* email = optional(value, "OwnerEmail")) configuration.OwnerEmail = string(*email);
    if (const auto* pairedAt = optional(value, "PairedAt")) configuration.PairedAt = number(*pairedAt);
    if (const auto* browsers = optional(value, "ExtraBrowsers")) {
        configuration.ExtraBrowsers.emplace();
        for (const auto& browser : array(*browsers, "ExtraBrowsers")) {
            configuration.ExtraBrowsers->push_back(ApprovedBrowser::fromJSON(browser));
        }
    }
    return configuration;
}

std::ostream& operator<<(std::ostream& out, const HostConfiguration& configuration) {
    return out << "HostConfiguration(" << configuration.DeviceID << " at " << configuration.Endpoint
               << ", private key redacted)";
}

}  // namespace vantoro
