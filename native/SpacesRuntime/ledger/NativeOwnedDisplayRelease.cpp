#include "native/SpacesRuntime/ledger/NativeOwnedDisplayRelease.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeOwnedDisplayRelease::toJson() const { return platform::JsonRecord::write(*this); }

NativeOwnedDisplayRelease NativeOwnedDisplayRelease::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeOwnedDisplayRelease>(json);
}

}  // namespace vantoro
