#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vantoro::shell {

// The slide of the input display back to the owner's Space: the arrow
// presses it takes and the time it is given. A return asked for again while
// the slide still runs presses nothing more, so the display does not
// overshoot. Main thread only.
class OwnerSpaceSlide {
public:
    // "ArrowLeft" or "ArrowRight", pressed with Control.
    using PressArrow = std::function<void(const std::string& arrow)>;

    // Slides from the Space at index `from` to the one at `to` of the
    // display's list, unless the last slide still runs at uptime `now`.
    void slide(size_t from, size_t to, double now, const PressArrow& press);
    // The slide pressed last is still running at uptime `now`.
    bool running(double now) const { return now < endsAt_; }

private:
    // Uptime before which the last slide still runs.
    double endsAt_ = 0;
};

}  // namespace vantoro::shell
