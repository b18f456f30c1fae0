#pragma once

#include <functional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

// The bounded read of a native-fullscreen source that is only briefly
// unavailable (its Space still animating): observes up to four times within
// two seconds, pausing between, while the proof taken first reads back
// unchanged. It makes no call of its own beyond the callbacks it is given.
struct NativeFullscreenReadiness {
    NativeFullscreenReadiness() = delete;

    static constexpr double boundSeconds = 2.0;
    static constexpr int maximumObservations = 4;

    template <typename Proof>
    struct Callbacks {
        std::function<bool()> valid;
        std::function<Proof()> proof;
        std::function<NativeFullscreenObservation()> observe;
        std::function<QCoro::Task<void>()> pause;
        std::function<double()> now = [] { return platform::Clock::current().uptimeSeconds(); };
        platform::CancellationToken task;
    };

    // The first observation that succeeds. Throws CancellationError when the
    // task is cancelled or `valid` fails at any check, `changed` when the
    // proof differs, `unavailable` after the fourth unavailable observation
    // or at the deadline, and any other failure of a callback unchanged.
    template <typename Proof>
    static QCoro::Task<NativeFullscreenObservation> read(Callbacks<Proof> callbacks) {
        using Failure = NativeFullscreenSourceFailure;
        const double first = callbacks.now();
        const auto gate = [&callbacks] {
            if (callbacks.task.isCancelled() || !callbacks.valid()) throw platform::CancellationError();
        };
        gate();
        const Proof initial = callbacks.proof();
        gate();
        const auto identity = [&] {
            if (!(callbacks.proof() == initial)) throw Failure(Failure::Case::changed);
        };
        const auto pastDeadline = [&] { return !(callbacks.now() < first + boundSeconds); };
        gate();
        for (int observation = 1;; ++observation) {
            if (pastDeadline()) throw Failure(Failure::Case::unavailable);
            try {
                auto observed = callbacks.observe();
                gate();
                identity();
                gate();
                co_return observed;
            } catch (const Failure& failure) {
                if (failure.value() != Failure::Case::unavailable) throw;
            }
            gate();
            identity();
            if (observation == maximumObservations || pastDeadline()) throw Failure(Failure::Case::unavailable);
            auto pausing = callbacks.pause();
            co_await std::move(pausing);
            gate();
            if (pastDeadline()) throw Failure(Failure::Case::unavailable);
            identity();
            gate();
        }
    }
};

}  // namespace vantoro
