#include "native/App/shell/session/OwnerSpaceSlide.h"

namespace vantoro::shell {
namespace {

// Seconds a slide back to the owner's Space is given: a base plus each Space travelled.
constexpr double kSlideBase = 0.3;
constexpr double kSlidePerSpace = 0.7;

}  // namespace

void OwnerSpaceSlide::slide(size_t from, size_t to, double now, const PressArrow& press) {
    if (running(now)) return;
    const size_t distance = from < to ? to - from : from - to;
    endsAt_ = now + kSlidePerSpace * static_cast<double>(distance) + kSlideBase;
    const std::string arrow = from < to ? "ArrowRight" : "ArrowLeft";
    for (size_t step = 0; step < distance; ++step) press(arrow);
}

}  // namespace vantoro::shell
