#include "native/SpacesRuntime/ledger/NativeFullscreenCleanupNavigation.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenCleanupNavigation::toJson() const { return platform::JsonRecord::write(*this); }

NativeFullscreenCleanupNavigation NativeFullscreenCleanupNavigation::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeFullscreenCleanupNavigation>(json);
}

}  // namespace vantoro
