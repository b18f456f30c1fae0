#include "native/SpacesRuntime/adapter/NativeSpaceIdentityReport.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeSpaceIdentityReport::toJson() const { return platform::JsonRecord::write(*this); }

NativeSpaceIdentityReport NativeSpaceIdentityReport::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeSpaceIdentityReport>(json);
}

}  // namespace vantoro
