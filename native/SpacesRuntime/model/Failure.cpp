#include "native/SpacesRuntime/model/Failure.h"

namespace vantoro {

const char* Failure::what() const noexcept {
    switch (value_) {
        case Case::invalidSnapshot: return "invalidSnapshot";
        case Case::cancelled: return "cancelled";
        case Case::unresolved: return "unresolved";
        case Case::changed: return "changed";
        case Case::invalidReceipt: return "invalidReceipt";
    }
    return "unknown";
}

}  // namespace vantoro
