#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"

namespace vantoro {

bool NativeCanonicalTransientForeground::systemNotice(const std::optional<std::string>& bundle,
                                                      const std::optional<std::string>& executable) {
    return bundle && executable && *bundle == kBundle && *executable == kExecutable;
}

}  // namespace vantoro
