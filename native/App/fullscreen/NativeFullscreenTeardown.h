#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/App/fullscreen/NativeFullscreenAuthorityFailure.h"
#include "native/App/fullscreen/NativeFullscreenOriginalState.h"
#include "native/App/fullscreen/NativeFullscreenPreimageAuthority.h"
#include "native/App/fullscreen/NativeFullscreenTeardownFailure.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenFinalVerification.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

class NativeFullscreenTeardownJournal;

// Takes down the displays of a capture whose source was an app in native full
// screen, once: normalize (the owned display takes the physical display's
// original size while still mirrored), split (the physical display stops
// mirroring and gets its origin and mode back), release (the owned display
// goes), then the source's Space is shown again and a last observation proves
// the app back at its original frame and viewport. Each effect is written to
// the teardown journal before it is dispatched and confirmed only after three
// equal accepted observations (two true readiness reads for the release); the
// whole run is bounded by 12 seconds of uptime. Whatever cannot be proven
// holds the run: nothing is retried and no effect is issued twice.
//
// The caller (the capture stop) supplies every effect and read as closures
// over the desktop adapter and the source's observers. Main thread only.
class NativeFullscreenTeardown {
public:
    enum class Phase { idle, normalizing, normalized, splitting, split, releasing, released, verified, held };

    using Failure = NativeFullscreenTeardownFailure;
    using AuthorityFailure = NativeFullscreenAuthorityFailure;
    using PreimageAuthority = NativeFullscreenPreimageAuthority;

    static constexpr const char* kHeld =
        "Remote video is stopped. Display cleanup is held; reconnect is blocked. Cleanup state and recovery records were kept.";
    static constexpr const char* kAuthorityChanged = "Local cleanup authority changed.";
    static constexpr const char* kDeadlineExpired = "The bounded cleanup deadline expired.";
    static constexpr const char* kIdentityChanged = "The exact fullscreen source identity changed.";
    static constexpr const char* kUnsettled = "Fullscreen geometry did not settle within forty reads. ";
    static constexpr const char* kNoReadableObservation = "No readable observation.";

    static constexpr double kDeadlineSeconds = 12;
    static constexpr int kObservationReads = 40;
    static constexpr int kReleaseReads = 12;
    static constexpr int kAcceptedStreak = 3;
    static constexpr size_t kObservationDetailLimit = 192;

    // Whether the original source is still expected back, and whether the
    // display is to show its Space again after the release.
    struct Route {
        bool returnsOriginalSource = false;
        bool selection = false;
    };

    // The source's return as the caller asks for it; no selection request
    // means a selection exactly when the source returns.
    struct SourceReturn {
        bool returnsOriginalSource = false;
        std::optional<bool> sourceSelectionRequested;
    };

    using Read = std::function<std::optional<NativeFullscreenObservation>()>;

    // What the run calls, in the caller's terms. Each closure may throw; what
    // it throws holds the run and becomes the failure's detail.
    struct Steps {
        // The caller's authority over this cleanup; tested before every read
        // and at every stage boundary.
        std::function<bool()> valid;
        // Prove and record the normalized or split state, once each, after
        // its observation was accepted.
        std::function<void()> normalizedConfirmed;
        std::function<void()> splitConfirmed;
        // The owned display's current preimage, stored as each stage's
        // postimage (called only with a journal).
        std::function<std::string()> preimage;
        // The three effects, each dispatched once.
        std::function<void()> normalize;
        std::function<void()> split;
        std::function<void()> release;
        // Observations of the source after normalize, after split and at the
        // end; nothing while there is nothing readable.
        Read normalized;
        Read splitReady;
        Read final;
        // Whether the release is proven in the system.
        std::function<bool()> releasedReady;
        // Shows the source's Space on the display again.
        std::function<QCoro::Task<void>()> restoreSource;
        // Asked when a normalize read throws while the source is still
        // expected back: true when the caller durably gave up returning it,
        // and the run goes on for the displays only.
        std::function<bool()> relinquishAfterNormalizationFailure;
        // The caller's current view of the route; nothing leaves it as is. It
        // can only take a return or selection away.
        std::function<std::optional<Route>()> liveRoute;
        // The wait between two reads (the capture stop waits 100 ms).
        std::function<QCoro::Task<void>()> pause;
    };

    NativeFullscreenTeardown() = default;
    NativeFullscreenTeardown(const NativeFullscreenTeardown&) = delete;
    NativeFullscreenTeardown& operator=(const NativeFullscreenTeardown&) = delete;

    // Runs the teardown. Returns with phase() `verified`; throws a Failure
    // with phase() `held` (the journal, when given, marked held); or, for an
    // object that already ran or a selection requested without a returning
    // source, throws MacError::message(kHeld) at once, changing nothing and
    // calling nothing. `journal` may be null: then no journal step is taken
    // and `preimage` is never called. The caller keeps `journal` alive until
    // the run ends. `token` cancels at the run's checks only.
    QCoro::Task<void> run(NativeFullscreenOriginalState original, NativeFullscreenTeardownJournal* journal, SourceReturn request,
                          Steps steps, platform::CancellationToken token = {});

    Phase phase() const { return phase_; }
    // Set by an accepted final observation while the source still returned.
    const std::optional<NativeFullscreenFinalVerification>& finalVerification() const { return finalVerification_; }

private:
    struct Run;

    Phase phase_ = Phase::idle;
    std::optional<NativeFullscreenFinalVerification> finalVerification_;
};

}  // namespace vantoro
