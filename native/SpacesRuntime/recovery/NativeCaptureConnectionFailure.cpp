#include "native/SpacesRuntime/recovery/NativeCaptureConnectionFailure.h"

namespace vantoro {

const char* NativeCaptureConnectionFailure::what() const noexcept {
    switch (value_) {
        case Case::recoveryHeld:
            return "Display adaptation is held for local desktop recovery review. Current desktop streaming may be used "
                   "without adaptation; retained effects will not be replayed.";
    }
    return "";
}

}  // namespace vantoro
