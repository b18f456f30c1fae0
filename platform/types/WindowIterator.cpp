#include "platform/types/WindowIterator.h"

namespace vantoro::platform {

bool WindowIterator::advance() {
    if (next_ > rows_.size()) return false;
    ++next_;
    return next_ <= rows_.size();
}

const WindowTagRow* WindowIterator::current() const {
    return next_ >= 1 && next_ <= rows_.size() ? &rows_[next_ - 1] : nullptr;
}

uint32_t WindowIterator::windowID() const { return current() ? current()->window : 0; }

uint64_t WindowIterator::tags() const { return current() ? current()->tags : 0; }

}  // namespace vantoro::platform
