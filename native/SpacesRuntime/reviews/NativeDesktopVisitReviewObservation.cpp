#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewObservation.h"

#include <chrono>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro::NativeDesktopVisitReview {
namespace {

using Case = NativeSpaceFailure::Case;

constexpr std::chrono::milliseconds kObservationPause{100};
// Room for one display more than the one allowed, so a second shows in the count.
constexpr uint32_t kDisplayRoom = 2;
constexpr int kConfirmations = 3;

}  // namespace

void requireSoleDisplayShowing(uint32_t display, uint64_t current) {
    const auto online = platform::DisplayServices::onlineDisplayList(kDisplayRoom);
    const bool sole =
        online.error == platform::DisplayError::success && online.count == 1 && online.ids == std::vector<uint32_t>{display};
    NativeSpaceFailure::require(
        sole && platform::DisplayServices::mirrorsDisplay(display) == 0 && VTNativeSpaceBridge::currentSpace(display) == current,
        Case::identityChanged);
}

QCoro::Task<Snapshot> confirmingObservation(NativeSpaceAdapter& adapter, const InputGuardScope& guard, ConfirmedDesktop expected,
                                            platform::CancellationToken cancellation) {
    guard.requireNoInput<NativeSpaceFailure>(Case::cancelled);
    requireSoleDisplayShowing(expected.display, expected.current);
    Snapshot observed = adapter.snapshot();
    NativeSpaceFailure::require(DesktopSelectionIdentity::unchangedContents(expected.contents, observed) &&
                                    VTNativeSpaceBridge::currentSpace(expected.display) == expected.current,
                                Case::identityChanged);
    NativeFullscreenCaptureSource::retainedNavigationIdentity(expected.source, observed);
    auto pause = platform::Clock::current().pause(kObservationPause, cancellation);
    co_await pause;
    co_return observed;
}

QCoro::Task<Snapshot> threeConfirmingObservations(NativeSpaceAdapter& adapter, const InputGuardScope& guard,
                                                  ConfirmedDesktop expected, platform::CancellationToken cancellation) {
    Snapshot last;
    for (int round = 0; round < kConfirmations; ++round) {
        auto observation = confirmingObservation(adapter, guard, expected, cancellation);
        last = co_await observation;
    }
    co_return last;
}

QCoro::Task<void> yieldOnce() {
    auto turn = platform::Clock::current().pause(std::chrono::nanoseconds(0));
    co_await turn;
}

}  // namespace vantoro::NativeDesktopVisitReview
