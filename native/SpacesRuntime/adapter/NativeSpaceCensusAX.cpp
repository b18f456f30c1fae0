#include "native/SpacesRuntime/adapter/NativeSpaceCensusAX.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeSpaceCensusAX::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["id"] = id;
    out["subrole"] = subrole;
    return out;
}

NativeSpaceCensusAX NativeSpaceCensusAX::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return NativeSpaceCensusAX{uint32(required(json, "id")), int64(required(json, "subrole"))};
}

}  // namespace vantoro
