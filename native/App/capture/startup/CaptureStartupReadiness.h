#pragma once

#include <cmath>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/App/capture/startup/CaptureStartupSample.h"
#include "native/App/capture/startup/CaptureStartupWaiting.h"
#include "native/App/capture/startup/NativeStartupIdentityChanged.h"
#include "native/App/capture/startup/NativeStartupUnstableGeometry.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

// The bounded read-only proof that what a capture start is about to capture
// has come to rest: samples until two in a row agree, lets the system drain,
// asks the caller to confirm, and hands back the value of the agreeing
// sample. The owner proof taken first must read back unchanged at every
// check. It makes no call of its own beyond the callbacks it is given.
struct CaptureStartupReadiness {
    CaptureStartupReadiness() = delete;

    // How long a read may take, in seconds of the caller's clock, and how
    // many samples it takes at most.
    static constexpr double boundSeconds = 2.0;
    static constexpr int maximumSamples = 12;
    // The start stage recorded when the geometry never settled.
    static constexpr int unsettledStage = 89;

    template <typename Proof, typename Geometry, typename Value>
    struct Callbacks {
        // False once the caller no longer wants the result.
        std::function<bool()> valid;
        std::function<Proof()> proof;
        std::function<QCoro::Task<CaptureStartupSample<Geometry, Value>>()> sample;
        std::function<QCoro::Task<void>()> pause;
        std::function<bool(const Geometry&)> confirmAfterDrain;
        // Called once when the read ends unsuccessfully by itself.
        std::function<void(int stage)> failureStage = [](int) {};
        std::function<double()> now = [] { return platform::Clock::current().uptimeSeconds(); };
        // The caller's task; its cancellation fails the next gate.
        platform::CancellationToken task;
    };

    // The value of the second of two agreeing samples. Throws
    // CancellationError when the task is cancelled or `valid` fails at any
    // check, NativeStartupIdentityChanged when the proof changes (or the
    // clock's first reading is not a finite number of at least zero), the
    // pending waiting's original failure (its stage recorded) or
    // NativeStartupUnstableGeometry (stage 89 recorded) when the bound or the
    // samples run out, and any other failure of a callback unchanged.
    template <typename Proof, typename Geometry, typename Value>
    static QCoro::Task<Value> read(Callbacks<Proof, Geometry, Value> callbacks) {
        const double first = callbacks.now();
        if (!std::isfinite(first) || first < 0) throw NativeStartupIdentityChanged();
        const auto gate = [&callbacks] {
            if (callbacks.task.isCancelled() || !callbacks.valid()) throw platform::CancellationError();
        };
        gate();
        const Proof initial = callbacks.proof();
        gate();
        // Both checks after every suspension: other work may have run meanwhile.
        const auto recheck = [&] {
            gate();
            if (!(callbacks.proof() == initial)) throw NativeStartupIdentityChanged();
            gate();
        };
        const auto pastDeadline = [&] {
            const double now = callbacks.now();
            return !(now < first + boundSeconds);
        };
        std::optional<Geometry> previous;
        std::optional<CaptureStartupWaiting> pending;
        for (int attempt = 0; attempt < maximumSamples; ++attempt) {
            recheck();
            if (pastDeadline()) break;
            try {
                auto sampling = callbacks.sample();
                auto sample = co_await std::move(sampling);
                recheck();
                pending.reset();
                if (pastDeadline()) break;
                if (previous && sample.geometry == *previous) {
                    auto draining = callbacks.pause();
                    co_await std::move(draining);
                    recheck();
                    if (pastDeadline()) break;
                    if (callbacks.confirmAfterDrain(sample.geometry)) {
                        recheck();
                        if (pastDeadline()) break;
                        co_return std::move(sample.value);
                    }
                    previous.reset();
                } else {
                    previous = std::move(sample.geometry);
                }
            } catch (const CaptureStartupWaiting& waiting) {
                recheck();
                pending = waiting;
                previous.reset();
            }
            if (attempt == maximumSamples - 1 || pastDeadline()) break;
            auto pausing = callbacks.pause();
            co_await std::move(pausing);
            gate();
        }
        gate();
        if (!(callbacks.proof() == initial)) throw NativeStartupIdentityChanged();
        if (pending) {
            callbacks.failureStage(pending->stage());
            std::rethrow_exception(pending->original());
        }
        callbacks.failureStage(unsettledStage);
        throw NativeStartupUnstableGeometry();
    }
};

}  // namespace vantoro
