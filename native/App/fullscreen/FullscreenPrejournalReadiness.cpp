#include "native/App/fullscreen/FullscreenPrejournalReadiness.h"

#include <cmath>
#include <optional>

#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Readiness = FullscreenPrejournalReadiness;

struct Reader {
    Readiness::Operations& operations;
    double deadline = 0;

    double now() const { return operations.now ? operations.now() : platform::Clock::current().uptimeSeconds(); }

    // Run around every read and suspension: the shared state the operations
    // see may have changed meanwhile.
    void check() const {
        if (!operations.valid()) throw platform::CancellationError();
        const double time = now();
        if (!std::isfinite(time) || !(time < deadline)) throw Readiness::Failure(Readiness::Failure::Case::deadline);
    }

    struct Attempt {
        std::optional<NativeFullscreenObservation> observation;
        std::exception_ptr failure;
    };

    Attempt observe() const {
        try {
            return {operations.observe(), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    }

    void requireRetryable(const std::exception_ptr& failure) const {
        if (!operations.retryable(failure)) std::rethrow_exception(failure);
    }

    void requireSame(const Readiness::Binding& decided) const {
        if (!(operations.proof() == decided)) throw platform::CancellationError();
    }
};

}  // namespace

QCoro::Task<NativeFullscreenObservation> FullscreenPrejournalReadiness::read(Operations operations) {
    Reader reader{operations};
    const double start = reader.now();
    if (!std::isfinite(start) || start < 0) throw Failure(Failure::Case::deadline);
    reader.deadline = start + kDeadlineSeconds;

    reader.check();
    auto first = reader.observe();
    if (first.observation) {
        reader.check();
        co_return *first.observation;
    }
    reader.requireRetryable(first.failure);
    reader.check();
    Binding candidate = operations.proof();
    reader.check();
    {
        auto pausing = operations.pause();
        co_await std::move(pausing);
    }
    for (int attempt = 2;; ++attempt) {
        reader.check();
        const Binding decided = candidate;
        reader.requireSame(decided);
        reader.check();
        auto next = reader.observe();
        if (next.observation) {
            // Accepted only when the binding is still the same after a further pause.
            reader.check();
            reader.requireSame(decided);
            reader.check();
            auto pausing = operations.pause();
            co_await std::move(pausing);
            reader.check();
            reader.requireSame(decided);
            reader.check();
            co_return *next.observation;
        }
        reader.requireRetryable(next.failure);
        reader.check();
        candidate = operations.proof();
        reader.check();
        if (!(candidate == decided)) throw platform::CancellationError();
        if (attempt == kObservations) std::rethrow_exception(next.failure);
        auto pausing = operations.pause();
        co_await std::move(pausing);
    }
}

}  // namespace vantoro
