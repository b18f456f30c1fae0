#include "native/App/pairing/ApprovedBrowser.h"

#include "platform/encoding/JsonFields.h"

namespace vantoro {

nlohmann::ordered_json ApprovedBrowser::json() const {
    nlohmann::ordered_json object{{"Key", Key}};
    if (Name) object["Name"] = *Name;
    if (PairedAt) object["PairedAt"] = *PairedAt;
    if (EnrollmentApproval) object["EnrollmentApproval"] = EnrollmentApproval->dictionary();
    return object;
}

ApprovedBrowser ApprovedBrowser::fromJSON(const nlohmann::json& value) {
    using namespace platform::JsonFields;
    ApprovedBrowser browser;
    browser.Key = string(required(value, "Key"));
    if (const auto* name = optional(value, "Name")) browser.Name = string(*name);
    if (const auto* pairedAt = optional(value, "PairedAt")) browser.PairedAt = number(*pairedAt);
    if (const auto* approval = optional(value, "EnrollmentApproval")) {
        browser.EnrollmentApproval = HostEnrollmentApproval::fromJSON(*approval);
    }
    return browser;
}

}  // namespace vantoro
