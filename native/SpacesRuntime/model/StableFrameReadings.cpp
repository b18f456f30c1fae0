#include "native/SpacesRuntime/model/StableFrameReadings.h"

namespace vantoro {

bool StableFrameReadings::add(const Rect& reading) {
    ++reads_;
    if (!accepts_(reading)) {
        stable_ = 0;
        lastStable_.reset();
    } else if (lastStable_ && *lastStable_ == reading) {
        ++stable_;
    } else {
        stable_ = 1;
        lastStable_ = reading;
    }
    return settled();
}

}  // namespace vantoro
