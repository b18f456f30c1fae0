#include "native/SpacesRuntime/adapter/NativeSpaceCensusEntry.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeSpaceCensusEntry::toJson() const { return platform::JsonRecord::write(*this); }

NativeSpaceCensusEntry NativeSpaceCensusEntry::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeSpaceCensusEntry>(json);
}

}  // namespace vantoro
