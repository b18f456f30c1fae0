#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReviewRecords.h"

namespace vantoro::NativePartialFrameRestoreReview {

platform::JsonFields::OrderedJson EvidenceFiles::encode(const std::map<std::string, std::string>& files) {
    platform::JsonFields::OrderedJson out = platform::JsonFields::OrderedJson::object();
    for (const auto& [name, bytes] : files) out[name] = platform::JsonFields::base64(bytes);
    return out;
}

std::map<std::string, std::string> EvidenceFiles::decode(const platform::JsonFields::Json& json) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : platform::JsonFields::object(json, "evidence").items())
        out[name] = platform::JsonFields::bytes(value);
    return out;
}

platform::JsonFields::OrderedJson Receipt::toJson() const { return platform::JsonRecord::write(*this); }

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A partial-frame review");
    return platform::JsonRecord::read<Receipt>(json);
}

}  // namespace vantoro::NativePartialFrameRestoreReview
