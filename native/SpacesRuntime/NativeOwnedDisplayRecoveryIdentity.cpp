#include "native/SpacesRuntime/NativeOwnedDisplayRecoveryIdentity.h"

#include "platform/Uuid.h"

namespace vantoro {
namespace {

bool canonicalUUID(const std::string& text) {
    const auto parsed = platform::Uuid::parse(text);
    return parsed && !parsed->isNil() && parsed->string() == text;
}

}  // namespace

bool NativeOwnedDisplayRecoveryIdentity::valid() const {
    return minimumReader == kReader && canonicalUUID(hostUUID) && canonicalUUID(physicalUUID);
}

JsonFields::OrderedJson NativeOwnedDisplayRecoveryIdentity::toJson() const {
    JsonFields::OrderedJson out;
    out["minimumReader"] = minimumReader;
    out["hostUUID"] = hostUUID;
    out["physicalUUID"] = physicalUUID;
    return out;
}

NativeOwnedDisplayRecoveryIdentity NativeOwnedDisplayRecoveryIdentity::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return NativeOwnedDisplayRecoveryIdentity{int64(required(json, "minimumReader")), string(required(json, "hostUUID")),
                                              string(required(json, "physicalUUID"))};
}

}  // namespace vantoro
