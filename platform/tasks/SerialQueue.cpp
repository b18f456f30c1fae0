#include "platform/tasks/SerialQueue.h"

#include <pthread.h>

namespace vantoro::platform {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    thread_ = std::thread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), label_.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialQueue::async(std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }
    wake_.notify_one();
}

void SerialQueue::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return blocks_.empty() && !running_; });
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !blocks_.empty(); });
        if (blocks_.empty()) return;  // ending, and nothing left to run
        auto block = std::move(blocks_.front());
        blocks_.pop_front();
        running_ = true;
        lock.unlock();
        block();
        lock.lock();
        running_ = false;
        if (blocks_.empty()) idle_.notify_all();
    }
}

}  // namespace vantoro::platform
