#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenSource::toJson() const { return platform::JsonRecord::write(*this); }

NativeFullscreenSource NativeFullscreenSource::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeFullscreenSource>(json);
}

}  // namespace vantoro
