#include "native/App/ApprovedBrowser.h"

#include "platform/JsonRecordReader.h"

namespace vantoro {

nlohmann::ordered_json ApprovedBrowser::json() const {
    nlohmann::ordered_json object{{"Key", Key}};
    if (Name) object["Name"] = *Name;
    if (PairedAt) object["PairedAt"] = *PairedAt;
    if (EnrollmentApproval) object["EnrollmentApproval"] = EnrollmentApproval->dictionary();
    return object;
}

ApprovedBrowser ApprovedBrowser::fromJSON(const nlohmann::ordered_json& value) {
    const platform::JsonRecordReader reader(value, "ApprovedBrowser");
    ApprovedBrowser browser;
    browser.Key = reader.string("Key");
    browser.Name = reader.optionalString("Name");
    browser.PairedAt = reader.optionalNumber("PairedAt");
    if (const auto* approval = reader.optionalValue("EnrollmentApproval")) {
        browser.EnrollmentApproval = HostEnrollmentApproval::fromJSON(*approval);
    }
    return browser;
}

}  // namespace vantoro
