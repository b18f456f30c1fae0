#include "native/App/pairing/HostEnrollmentApproval.h"

#include "platform/encoding/JsonFields.h"

namespace vantoro {

nlohmann::ordered_json HostEnrollmentApproval::dictionary() const {
    return {{"version", version}, {"payload", payload}, {"signature", signature}, {"mac", mac}};
}

HostEnrollmentApproval HostEnrollmentApproval::fromJSON(const nlohmann::json& value) {
    using namespace platform::JsonFields;
    return {int64(required(value, "version")), string(required(value, "payload")),
            string(required(value, "signature")), string(required(value, "mac"))};
}

}  // namespace vantoro
