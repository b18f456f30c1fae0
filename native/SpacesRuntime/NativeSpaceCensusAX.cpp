#include "native/SpacesRuntime/NativeSpaceCensusAX.h"

namespace vantoro {

JsonFields::OrderedJson NativeSpaceCensusAX::toJson() const {
    JsonFields::OrderedJson out;
    out["id"] = id;
    out["subrole"] = subrole;
    return out;
}

NativeSpaceCensusAX NativeSpaceCensusAX::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return NativeSpaceCensusAX{uint32(required(json, "id")), int64(required(json, "subrole"))};
}

}  // namespace vantoro
