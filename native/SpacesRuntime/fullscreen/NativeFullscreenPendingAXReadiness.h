#pragma once

#include <functional>
#include <optional>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// Drives one cleanup observation of the fullscreen source: an unavailable
// read is proven by numbers alone while the source's return is pending, or
// absorbed while the caller's budget lasts. A `changed` failure is never
// absorbed.
class NativeFullscreenPendingAXReadiness final {
public:
    NativeFullscreenPendingAXReadiness() = delete;

    using Read = std::function<NativeFullscreenObservation()>;

    // The observation recorded, or nothing when an unavailable read was
    // absorbed. platform::CancellationError whenever `valid` fails (or the
    // task is cancelled) before the first read or right after a read or
    // proof succeeded; `unavailable` when validity is lost after an
    // unavailable one.
    static std::optional<NativeFullscreenObservation> observe(
        NativeFullscreenCaptureSource::SourceReturn sourceReturn, const std::function<bool()>& valid, const Read& read,
        const Read& proof, const std::function<void(const NativeFullscreenObservation&)>& record,
        const std::function<bool()>& absorbUnavailable, const platform::CancellationToken& cancellation = {});
};

}  // namespace vantoro
