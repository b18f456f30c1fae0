#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"

namespace vantoro {

const char* CapCutRefreshFailure::what() const noexcept {
    switch (value_) {
        case Case::changed: return "CapCut changed during its fullscreen refresh. No further window action was issued.";
        case Case::held: return "CapCut fullscreen refresh needs local review. Its recorded action will not be replayed.";
        case Case::storage: return "CapCut fullscreen refresh could not retain its local operation record.";
    }
    return "";
}

}  // namespace vantoro
