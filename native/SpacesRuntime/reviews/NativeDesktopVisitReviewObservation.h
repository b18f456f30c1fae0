#pragma once

#include <cstdint>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {
class NativeSpaceAdapter;
}

namespace vantoro::NativeDesktopVisitReview {

// The desktop a review, return or retirement confirms it still sees: the one
// online display, the Space it must show, the contents it must keep and the
// owner's fullscreen window that must still be alone on its Space.
struct ConfirmedDesktop {
    uint32_t display = 0;
    uint64_t current = 0;
    Snapshot contents;
    NativeFullscreenSource source;
};

// The display list, read with room for two, holds exactly `display`, which
// mirrors nothing and shows `current`; NativeSpaceFailure::identityChanged
// otherwise.
void requireSoleDisplayShowing(uint32_t display, uint64_t current);

// One confirming observation: no input counted yet (NativeSpaceFailure::
// cancelled), the display check, a snapshot with the contents unchanged and
// the display still on `current` (NativeSpaceFailure::identityChanged), the
// source's retained identity (its error is thrown), then a 100 ms pause that
// `cancellation` ends. Answers the snapshot.
QCoro::Task<Snapshot> confirmingObservation(NativeSpaceAdapter& adapter, const InputGuardScope& guard, ConfirmedDesktop expected,
                                            platform::CancellationToken cancellation = {});

// Three confirming observations one after the other; answers the last.
QCoro::Task<Snapshot> threeConfirmingObservations(NativeSpaceAdapter& adapter, const InputGuardScope& guard,
                                                  ConfirmedDesktop expected, platform::CancellationToken cancellation = {});

// Gives the main thread's other work, the input monitors' handlers among it,
// one turn before the last check.
QCoro::Task<void> yieldOnce();

}  // namespace vantoro::NativeDesktopVisitReview
