#include "native/SpacesRuntime/fullscreen/FullscreenForeground.h"

namespace vantoro {

platform::JsonFields::OrderedJson FullscreenForeground::toJson() const { return platform::JsonRecord::write(*this); }

FullscreenForeground FullscreenForeground::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<FullscreenForeground>(json);
}

}  // namespace vantoro
