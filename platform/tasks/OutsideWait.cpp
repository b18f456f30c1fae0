#include "platform/tasks/OutsideWait.h"

namespace vantoro::platform {

OutsideWait& OutsideWait::operator=(OutsideWait&& other) noexcept {
    if (this != &other) {
        release();
        release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
}

void OutsideWait::release() {
    if (auto release = std::exchange(release_, nullptr)) release();
}

}  // namespace vantoro::platform
