#include "native/App/capture/stream/CaptureTerminalDrain.h"

#include <chrono>
#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>

#include "native/App/capture/stream/CaptureTerminalDrainLatch.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/MainQueue.h"
#include "platform/tasks/MainTask.h"

namespace vantoro::CaptureTerminalDrain {
namespace {

// The drain's answer, resumed on the main thread whichever thread gives it.
struct Answer {
    std::mutex lock;
    std::optional<bool> value;
    std::coroutine_handle<> waiter;

    void give(bool drained) {
        std::coroutine_handle<> resume;
        {
            std::lock_guard guard(lock);
            value = drained;
            resume = std::exchange(waiter, {});
        }
        if (resume) platform::MainQueue::async([resume] { resume.resume(); });
    }
};

struct AnswerAwaiter {
    std::shared_ptr<Answer> answer;
    bool await_ready() {
        std::lock_guard guard(answer->lock);
        return answer->value.has_value();
    }
    bool await_suspend(std::coroutine_handle<> handle) {
        std::lock_guard guard(answer->lock);
        if (answer->value) return false;
        answer->waiter = handle;
        return true;
    }
    bool await_resume() {
        std::lock_guard guard(answer->lock);
        return *answer->value;
    }
};

void queueBlock(platform::SerialQueue& queue, const std::shared_ptr<CaptureTerminalDrainLatch>& latch, int index,
                std::function<bool()> valid, std::function<void()> stop) {
    queue.async([latch, index, valid = std::move(valid), stop = std::move(stop)] {
        if (!latch->claim(index)) return;
        if (!valid()) return latch->fail();
        stop();
        latch->finish(index, valid());
    });
}

}  // namespace

QCoro::Task<bool> wait(platform::SerialQueue& video, platform::SerialQueue& audio, std::function<bool()> valid,
                       std::function<void()> stopVideo, std::function<void()> stopAudio) {
    auto answer = std::make_shared<Answer>();
    const double start = platform::Clock::current().uptimeSeconds();
    auto latch = std::make_shared<CaptureTerminalDrainLatch>(
        start + kDeadlineSeconds, [] { return platform::Clock::current().uptimeSeconds(); },
        [answer](bool drained) { answer->give(drained); });
    queueBlock(video, latch, 0, valid, std::move(stopVideo));
    queueBlock(audio, latch, 1, valid, std::move(stopAudio));
    // The deadline runs on the platform clock, so a blocked queue is noticed on virtual time too.
    auto deadline = platform::MainTask::start([latch](platform::CancellationToken token) -> QCoro::Task<void> {
        co_await platform::Clock::current().pause(std::chrono::milliseconds(1000), token);
        latch->fail();
    });
    // A named awaiter: a temporary one in the co_await expression is not
    // reliably destroyed exactly once by GCC 12.
    AnswerAwaiter awaiter{answer};
    const bool drained = co_await awaiter;
    deadline.cancel();
    co_return drained;
}

}  // namespace vantoro::CaptureTerminalDrain
