#include "native/App/pairing/HostEnrollmentApproval.h"

#include "platform/encoding/Base64.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonReader.h"

namespace vantoro {

nlohmann::ordered_json HostEnrollmentApproval::dictionary() const {
    return {{"version", version}, {"payload", payload}, {"signature", signature}, {"mac", mac}};
}

std::optional<int64_t> HostEnrollmentApproval::expiry() const {
    const auto bytes = platform::Base64::decodeEitherAlphabet(payload);
    if (!bytes) return std::nullopt;
    try {
        const auto json =
            platform::JsonReader::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        return platform::JsonFields::int64(platform::JsonFields::required(json, "expires"));
    } catch (const platform::DecodingError&) {
        return std::nullopt;
    } catch (const nlohmann::json::parse_error&) {
        return std::nullopt;
    } catch (const nlohmann::json::out_of_range&) {
        return std::nullopt;
    }
}

HostEnrollmentApproval HostEnrollmentApproval::fromJSON(const nlohmann::json& value) {
    using namespace platform::JsonFields;
    return {int64(required(value, "version")), string(required(value, "payload")), string(required(value, "signature")),
            string(required(value, "mac"))};
}

}  // namespace vantoro
