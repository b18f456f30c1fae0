#include "native/SpacesRuntime/ledger/NativeFullscreenOriginalMode.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenOriginalMode::toJson() const { return platform::JsonRecord::write(*this); }

NativeFullscreenOriginalMode NativeFullscreenOriginalMode::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeFullscreenOriginalMode>(json);
}

}  // namespace vantoro
