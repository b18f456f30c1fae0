#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenTeardownBinding::toJson() const { return platform::JsonRecord::write(*this); }

NativeFullscreenTeardownBinding NativeFullscreenTeardownBinding::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeFullscreenTeardownBinding>(json);
}

}  // namespace vantoro
