#include "native/SpacesRuntime/fullscreen/NativeFullscreenAdaptationPreparation.h"

#include <limits>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationOperation.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

constexpr auto kIdentityChanged = NativeSpaceFailure::Case::identityChanged;

bool valid(const std::function<bool()>& stillValid, const platform::CancellationToken& cancellation) {
    return stillValid() && !cancellation.isCancelled();
}

// The route shows the source on `managed`: the physical display itself
// mirroring nothing, or the private display the physical one mirrors.
void requireRoute(const NativeMirrorRouteObservation& first, const NativeMirrorRouteObservation& second,
                  const NativeFullscreenSource& source, uint32_t physical, uint32_t managed) {
    NativeSpaceFailure::require(first == second, kIdentityChanged);
    NativeSpaceFailure::require(first.online.count(physical) == 1 && first.online.count(managed) == 1, kIdentityChanged);
    const auto current = first.current.find(managed);
    NativeSpaceFailure::require(current != first.current.end() && current->second == source.space, kIdentityChanged);
    if (managed == physical) {
        const auto mirror = first.mirrors.find(physical);
        NativeSpaceFailure::require(mirror != first.mirrors.end() && mirror->second == 0, kIdentityChanged);
        return;
    }
    const uint32_t resolved = NativeMirrorDisplayRoute::resolve(physical, managed, managed, first, second, managed);
    NativeSpaceFailure::require(resolved == managed, kIdentityChanged);
}

}  // namespace

NativeFullscreenAdaptationPreparation NativeFullscreenAdaptationPreparation::capture(
    const NativeFullscreenSource& source, uint32_t physical, uint32_t managed, uint64_t generation, uint8_t adaptationOrdinal,
    uint64_t inputEpoch, const std::function<bool()>& stillValid, const platform::CancellationToken& cancellation) {
    NativeSpaceFailure::require(valid(stillValid, cancellation), NativeSpaceFailure::Case::cancelled);
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const auto first = adapter.mirrorRouteObservation();
    const auto second = adapter.mirrorRouteObservation();
    const auto observation = adapter.rawObservation({});
    NativeSpaceFailure::require(NativeFullscreenCaptureSource::captureBeforeAdapt(managed) == std::optional(source),
                                kIdentityChanged);
    NativeSpaceFailure::require(valid(stillValid, cancellation), kIdentityChanged);
    NativeSpaceFailure::require(adaptationOrdinal <= FullscreenAdaptationOrigin::kMaxOrdinal && physical != 0 && managed != 0,
                                kIdentityChanged);
    requireRoute(first, second, source, physical, managed);
    Snapshot before = FullscreenNavigationOperation::snapshot(observation, source, managed);
    NativeSpaceFailure::require(before.spaces == first.spaces, kIdentityChanged);
    return NativeFullscreenAdaptationPreparation{source,     physical,          inputEpoch, platform::Uuid::random(),
                                                 generation, adaptationOrdinal, managed,    std::move(before)};
}

void NativeFullscreenAdaptationPreparation::validated() const {
    const Window& window = source.window;
    const bool valid = physical != 0 && inputEpoch != std::numeric_limits<uint64_t>::max() &&
                       adaptationOrdinal <= FullscreenAdaptationOrigin::kMaxOrdinal && managed != 0 &&
                       FullscreenAdaptationOrigin::showsSource(before, window, source.space, managed) && window.id != 0 &&
                       window.pid >= 1 && window.processEpoch != 0;
    if (!valid) throw JournalError(JournalError::Case::invalidProof);
}

FullscreenAdaptationOrigin NativeFullscreenAdaptationPreparation::origin() const {
    return FullscreenAdaptationOrigin{id, managed, generation, adaptationOrdinal, inputEpoch, before};
}

}  // namespace vantoro
