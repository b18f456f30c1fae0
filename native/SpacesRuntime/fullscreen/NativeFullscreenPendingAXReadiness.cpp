#include "native/SpacesRuntime/fullscreen/NativeFullscreenPendingAXReadiness.h"

#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"

namespace vantoro {
namespace {

using Failure = NativeFullscreenSourceFailure;
using Observation = NativeFullscreenObservation;

// The observation `read` gives, or nothing when it threw `unavailable`.
std::optional<Observation> unlessUnavailable(const NativeFullscreenPendingAXReadiness::Read& read) {
    try {
        return read();
    } catch (const Failure& failure) {
        if (failure != Failure::Case::unavailable) throw;
        return std::nullopt;
    }
}

}  // namespace

std::optional<Observation> NativeFullscreenPendingAXReadiness::observe(NativeFullscreenCaptureSource::SourceReturn sourceReturn,
                                                                       const std::function<bool()>& valid, const Read& read,
                                                                       const Read& proof,
                                                                       const std::function<void(const Observation&)>& record,
                                                                       const std::function<bool()>& absorbUnavailable,
                                                                       const platform::CancellationToken& cancellation) {
    const auto stillValid = [&] { return valid() && !cancellation.isCancelled(); };
    // Absorbing spends the caller's budget, so it is asked only while valid.
    const auto absorbed = [&] { return stillValid() && absorbUnavailable(); };

    if (!stillValid()) throw platform::CancellationError();
    if (const auto observation = unlessUnavailable(read)) {
        if (!stillValid()) throw platform::CancellationError();
        record(*observation);
        return observation;
    }
    if (sourceReturn == NativeFullscreenCaptureSource::SourceReturn::none) {
        if (absorbed()) return std::nullopt;
        FullscreenReadValues::unavailable();
    }
    if (!stillValid()) FullscreenReadValues::unavailable();
    if (const auto observation = unlessUnavailable(proof)) {
        if (!stillValid()) throw platform::CancellationError();
        if (!observation->numericIdentityVerified || observation->sourceObserved) FullscreenReadValues::changed();
        record(*observation);
        return observation;
    }
    if (absorbed()) return std::nullopt;
    FullscreenReadValues::unavailable();
}

}  // namespace vantoro
