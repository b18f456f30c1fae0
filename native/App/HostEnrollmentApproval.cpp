#include "native/App/HostEnrollmentApproval.h"

#include "platform/JsonRecordReader.h"

namespace vantoro {

nlohmann::ordered_json HostEnrollmentApproval::dictionary() const {
    return {{"version", version}, {"payload", payload}, {"signature", signature}, {"mac", mac}};
}

HostEnrollmentApproval HostEnrollmentApproval::fromJSON(const nlohmann::ordered_json& value) {
    const platform::JsonRecordReader reader(value, "HostEnrollmentApproval");
    return {reader.integer("version"), reader.string("payload"), reader.string("signature"), reader.string("mac")};
}

}  // namespace vantoro
