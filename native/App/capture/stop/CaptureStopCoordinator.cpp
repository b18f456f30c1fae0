#include "native/App/capture/stop/CaptureStopCoordinator.h"

namespace vantoro {

QCoro::Task<void> CaptureStopCoordinator::request(CaptureStopRequest request, Origin origin, Cleanup cleanup) {
    if (origin == Origin::external) ++externalStopRevision_;
    if (flight_) {
        desired_ = desired_.merged(request);
        const auto running = *flight_;
        co_await running.wait();
        co_return;
    }
    // A fresh request is taken as it is; only the leftovers of a failed
    // cleanup narrow it.
    desired_ = unresolved_ ? unresolved_->merged(request) : request;
    const platform::TaskCompletion end;
    flight_ = end;
    // Started eagerly and detached: it runs to its end whoever waits.
    fly(std::move(cleanup), end);
    co_await end.wait();
}

QCoro::Task<void> CaptureStopCoordinator::fly(Cleanup cleanup, platform::TaskCompletion end) {
    for (;;) {
        const CaptureStopRequest served = desired_;
        try {
            auto run = cleanup(served);
            co_await std::move(run);
        } catch (...) {
            failure_ = std::current_exception();
            // What was wanted, not what was served: a weaker stop merged in
            // during the run must not be forgotten by the next one.
            unresolved_ = desired_;
            break;
        }
        if (desired_ == served) {
            failure_ = nullptr;
            unresolved_.reset();
            break;
        }
    }
    flight_.reset();
    end.complete();
}

std::optional<uint64_t> CaptureStopCoordinator::startToken() const {
    if (failure_) return std::nullopt;
    if (flight_ && !(desired_.keepVirtual && desired_.keepSession)) return std::nullopt;
    return externalStopRevision_;
}

bool CaptureStopCoordinator::permitsStart(uint64_t token) const {
    return !flight_ && !failure_ && token == externalStopRevision_;
}

}  // namespace vantoro
