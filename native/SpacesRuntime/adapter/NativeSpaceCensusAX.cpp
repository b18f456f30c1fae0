#include "native/SpacesRuntime/adapter/NativeSpaceCensusAX.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeSpaceCensusAX::toJson() const { return platform::JsonRecord::write(*this); }

NativeSpaceCensusAX NativeSpaceCensusAX::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeSpaceCensusAX>(json);
}

}  // namespace vantoro
