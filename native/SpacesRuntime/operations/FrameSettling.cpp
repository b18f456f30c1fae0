#include "native/SpacesRuntime/operations/FrameSettling.h"

#include "native/SpacesRuntime/model/FrameBox.h"

namespace vantoro {

void FrameSettling::add(const Rect& reading) {
    agreeing_ = FrameBox::from(reading).matches(last_) ? agreeing_ + 1 : 0;
    last_ = reading;
    ++reads_;
}

}  // namespace vantoro
