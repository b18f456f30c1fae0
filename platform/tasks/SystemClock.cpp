#include "platform/tasks/SystemClock.h"

#include <ctime>

#include <QTimer>

#include "platform/tasks/PauseState.h"

namespace vantoro::platform {
namespace {
Clock* installedClock = nullptr;
}

Clock& Clock::current() { return installedClock ? *installedClock : SystemClock::shared(); }

void Clock::setCurrent(Clock* clock) { installedClock = clock; }

namespace {

uint64_t readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

uint64_t SystemClock::uptimeNanoseconds() const { return readClock(CLOCK_MONOTONIC); }

uint64_t SystemClock::continuousNanoseconds() const { return readClock(CLOCK_BOOTTIME); }

int64_t SystemClock::wallMilliseconds() const {
    return static_cast<int64_t>(readClock(CLOCK_REALTIME) / 1'000'000ULL);
}

QCoro::Task<void> SystemClock::pause(std::chrono::nanoseconds duration, CancellationToken token) {
    auto state = std::make_shared<PauseState>(token);
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration);
    std::weak_ptr<PauseState> weak = state;
    QObject::connect(timer.get(), &QTimer::timeout, [weak] {
        if (auto self = weak.lock()) self->fire();
    });
    state->onCancelled = [timer] { timer->stop(); };
    // The awaiter is a named local: GCC 12 mishandles temporaries inside co_await.
    PauseState::Awaiter awaiter{state, [timer, milliseconds] {
                                    timer->start(std::max<int64_t>(0, milliseconds.count()));
                                }};
    co_await awaiter;
}

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

}  // namespace vantoro::platform
