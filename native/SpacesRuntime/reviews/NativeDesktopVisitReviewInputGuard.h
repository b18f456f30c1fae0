#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/mac/EventMonitorToken.h"

namespace vantoro::NativeDesktopVisitReview {

// Counts local input for the life of one review, retirement or
// review-authorised restoration: the events a person at the Mac makes when
// clicking, dragging, typing or scrolling, whether sent to this application
// or to another. A review may act only on the desktop it observed, so any
// counted event voids the rest of it. Owned through InputGuardScope, which
// finishes it on every path; the monitors' handlers hold it weakly and only
// count, on the main thread.
class InputGuard {
public:
    // The event types that count as local input, one bit per type: left,
    // right and other mouse down (1, 3, 25), left, right and other mouse
    // dragged (6, 7, 27), key down (10) and scroll wheel (22). Mouse up and
    // moved, key up, modifier changes and gestures do not count.
    static constexpr uint64_t kLocalInputMask = 0x0A4004CA;

    // Installs the local, then the global monitor. When either cannot be
    // installed the other is removed and NativeSpaceFailure::unsupported is
    // thrown.
    static std::shared_ptr<InputGuard> install();

    // Counted events since the install; only the handlers raise it.
    uint64_t epoch() const { return epoch_; }
    // Removes the installed monitors; a second call does nothing. A guard
    // released without it leaves its monitors, whose handlers then find no
    // guard and do nothing.
    void finish();

private:
    InputGuard() = default;

    uint64_t epoch_ = 0;
    std::optional<platform::EventMonitorToken> local_;
    std::optional<platform::EventMonitorToken> global_;
};

}  // namespace vantoro::NativeDesktopVisitReview
