#pragma once

#include <chrono>

#include <QCoro/QCoroTask>

#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

// The wait between the CapCut refresh's reads at capture start and stop, on
// the platform clock so tests on virtual time do not sleep.
inline CapCutFullscreenRefresh::Pause capCutClockPause() {
    return []() -> QCoro::Task<void> {
        auto pausing = platform::Clock::current().pause(std::chrono::milliseconds(100));
        co_await std::move(pausing);
    };
}

}  // namespace vantoro
