#include "native/App/fullscreen/NativeFullscreenTeardown.h"

#include "native/App/canvas/NativeFullscreenCanvasPolicy.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/model/RectText.h"
#include "platform/tasks/Clock.h"
#include "platform/encoding/CharacterPrefix.h"

namespace vantoro {
namespace {

using Stage = NativeFullscreenTeardownJournal::Stage;
using Teardown = NativeFullscreenTeardown;

[[noreturn]] void holdCleanup() { throw MacError::message(Teardown::kHeld); }

uint64_t uptimeNanoseconds() { return platform::Clock::current().uptimeNanoseconds(); }

constexpr uint64_t kDeadlineNanoseconds = static_cast<uint64_t>(Teardown::kDeadlineSeconds * 1e9);

// How an observation of the source reads in a failure's detail.
std::string observationText(const NativeFullscreenObservation& observation) {
    return platform::characterPrefix("frame=" + rectText(observation.frame) + ", viewport=" + rectText(observation.viewport),
                                     Teardown::kObservationDetailLimit);
}

bool sameSize(const Rect& a, const Rect& b) { return a.width == b.width && a.height == b.height; }

// The normalize and split observations, or the final one, which is held to
// the original viewport and frame.
enum class Reading { stage, final };

}  // namespace

// One call of run(): its inputs, its route flags (which only ever turn
// false), its stage name and its deadline.
struct NativeFullscreenTeardown::Run {
    NativeFullscreenTeardown& teardown;
    NativeFullscreenOriginalState original;
    NativeFullscreenTeardownJournal* journal;
    Steps steps;
    platform::CancellationToken token;
    uint64_t start = uptimeNanoseconds();
    bool returns = false;
    bool selection = false;
    std::string stage = "normalize";

    // The authority, cancellation and deadline test before every read and at
    // every stage boundary; it also takes in the caller's live route.
    void check() {
        token.checkCancellation();
        if (!steps.valid()) throw MacError::message(kAuthorityChanged);
        if (const auto route = steps.liveRoute()) {
            selection = selection && route->selection;
            returns = returns && route->returnsOriginalSource;
        }
        // In whole nanoseconds, so a check at exactly the deadline fails.
        if (uptimeNanoseconds() - start >= kDeadlineNanoseconds) throw MacError::message(kDeadlineExpired);
    }

    void arm(Stage which) {
        if (journal) journal->arm(which);
    }

    void confirm(Stage which) {
        if (journal) journal->confirm(which, steps.preimage());
    }

    // The geometry test: the original viewport's size, the window inside it
    // at its original width; at the end also the original viewport itself and
    // the original frame, or the same frame under another top inset.
    bool geometryAccepted(const NativeFullscreenObservation& observation, Reading reading) const {
        if (!sameSize(observation.viewport, original.viewport)) return false;
        if (!NativeFullscreenCanvasPolicy::fullyVisible(observation) || observation.frame.width != original.frame.width)
            return false;
        if (reading == Reading::stage) return true;
        return observation.viewport == original.viewport &&
               (observation.frame == original.frame ||
                NativeFullscreenFinalVerification::validTopInsetChange(original.frame, observation.frame, observation.viewport));
    }

    // Whether one observation counts towards a stable stage; holds the
    // cleanup at once when what was observed cannot be the source the route
    // expects.
    bool accepted(const NativeFullscreenObservation& observation, Reading reading) const {
        const bool observed = observation.sourceObserved;
        const bool numeric = observation.numericIdentityVerified;
        if (reading == Reading::stage && returns && selection) {
            if (!observed && !numeric) holdCleanup();
            return geometryAccepted(observation, reading);
        }
        if (returns) {
            if (!observed) holdCleanup();
            return geometryAccepted(observation, reading);
        }
        if (numeric && !observed) holdCleanup();
        return sameSize(observation.viewport, original.viewport);
    }

    // A normalize read that failed after the caller gave the source up: the
    // run goes on for the displays only.
    bool relinquishedAfter() {
        if (stage != "normalize" || !returns || !steps.relinquishAfterNormalizationFailure()) return false;
        returns = false;
        selection = false;
        return true;
    }

    void noteFinal(const NativeFullscreenObservation& observation) {
        if (!returns) return;
        teardown.finalVerification_ =
            NativeFullscreenFinalVerification{observation.frame == original.frame && observation.viewport == original.viewport,
                                              true, FrameBox::from(observation.frame), FrameBox::from(observation.viewport)};
    }

    // Three consecutive reads, each accepted and equal to the one before,
    // within 40 reads.
    QCoro::Task<void> stable(const Read& read, Reading reading) {
        int streak = 0;
        std::optional<NativeFullscreenObservation> previous;
        bool previousAccepted = false;
        std::string detail = kNoReadableObservation;
        for (int count = 1; count <= kObservationReads; ++count) {
            check();
            std::optional<NativeFullscreenObservation> observation;
            try {
                observation = read();
            } catch (...) {
                if (!relinquishedAfter()) throw;
                streak = 0;
                previous.reset();
                previousAccepted = false;
                continue;
            }
            bool acceptedNow = false;
            if (observation) {
                check();
                if (observation->source != original.source) throw MacError::message(kIdentityChanged);
                detail = observationText(*observation);
                acceptedNow = accepted(*observation, reading);
            }
            streak = !acceptedNow ? 0 : previousAccepted && previous == observation ? streak + 1 : 1;
            if (streak >= kAcceptedStreak) {
                if (reading == Reading::final) noteFinal(*observation);
                co_return;
            }
            previous = observation;
            previousAccepted = acceptedNow;
            if (count < kObservationReads) {
                auto wait = steps.pause();
                co_await wait;
            }
        }
        if (reading == Reading::final) throw MacError::message(kUnsettled + detail);
        holdCleanup();
    }

    QCoro::Task<void> normalizeStage() {
        check();
        arm(Stage::normalize);
        teardown.phase_ = Phase::normalizing;
        steps.normalize();
        auto settled = stable(steps.normalized, Reading::stage);
        co_await settled;
        check();
        steps.normalizedConfirmed();
        confirm(Stage::normalize);
        teardown.phase_ = Phase::normalized;
    }

    QCoro::Task<void> splitStage() {
        stage = "split";
        check();
        arm(Stage::split);
        teardown.phase_ = Phase::splitting;
        steps.split();
        auto settled = stable(steps.splitReady, Reading::stage);
        co_await settled;
        check();
        steps.splitConfirmed();
        confirm(Stage::split);
        teardown.phase_ = Phase::split;
    }

    // Proven by two consecutive true reads within 12.
    QCoro::Task<void> releaseStage() {
        stage = "release";
        check();
        arm(Stage::release);
        teardown.phase_ = Phase::releasing;
        steps.release();
        teardown.phase_ = Phase::released;
        check();
        bool last = steps.releasedReady();
        check();
        bool proven = false;
        for (int attempt = 1; attempt < kReleaseReads && !proven; ++attempt) {
            auto wait = steps.pause();
            co_await wait;
            check();
            const bool ready = steps.releasedReady();
            check();
            proven = last && ready;
            last = ready;
        }
        if (!proven) holdCleanup();
        confirm(Stage::release);
    }

    QCoro::Task<void> sourceReturnStage() {
        stage = "source-return";
        check();
        if (selection) {
            auto restoring = steps.restoreSource();
            co_await restoring;
        }
        check();
    }

    QCoro::Task<void> finalStage() {
        stage = "final-observation";
        auto settled = stable(steps.final, Reading::final);
        co_await settled;
    }

    void finish() {
        stage = "final-journal-confirmation";
        if (journal) journal->finishVerified(teardown.finalVerification_);
        teardown.phase_ = Phase::verified;
    }
};

QCoro::Task<void> NativeFullscreenTeardown::run(NativeFullscreenOriginalState original, NativeFullscreenTeardownJournal* journal,
                                                SourceReturn request, Steps steps, platform::CancellationToken token) {
    const bool selection = request.sourceSelectionRequested.value_or(request.returnsOriginalSource);
    if (phase_ != Phase::idle || (selection && !request.returnsOriginalSource)) holdCleanup();
    Run state{*this, std::move(original), journal, std::move(steps), std::move(token)};
    state.returns = request.returnsOriginalSource;
    state.selection = selection;
    try {
        auto normalizing = state.normalizeStage();
        co_await normalizing;
        auto splitting = state.splitStage();
        co_await splitting;
        auto releasing = state.releaseStage();
        co_await releasing;
        auto returning = state.sourceReturnStage();
        co_await returning;
        auto observing = state.finalStage();
        co_await observing;
        state.finish();
    } catch (...) {
        phase_ = Phase::held;
        if (journal) {
            try {
                journal->markHeld();
            } catch (...) {
                // The journal keeps the run held as last written; the failure below says why.
            }
        }
        throw Failure::of(state.stage, std::current_exception());
    }
}

}  // namespace vantoro
