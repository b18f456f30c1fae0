#include "native/SpacesRuntime/ledger/FrameIntent.h"

namespace vantoro {

platform::JsonFields::OrderedJson FrameIntent::toJson() const { return platform::JsonRecord::write(*this); }

FrameIntent FrameIntent::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<FrameIntent>(json); }

}  // namespace vantoro
