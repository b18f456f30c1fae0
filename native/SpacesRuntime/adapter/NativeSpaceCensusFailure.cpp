#include "native/SpacesRuntime/adapter/NativeSpaceCensusFailure.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeSpaceCensusFailure::toJson() const { return platform::JsonRecord::write(*this); }

NativeSpaceCensusFailure NativeSpaceCensusFailure::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeSpaceCensusFailure>(json);
}

}  // namespace vantoro
