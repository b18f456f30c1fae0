#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vantoro::platform {

// A serial queue on a thread of its own: blocks run one at a time, in the
// order they were handed over, off the caller's thread. Used where a
// component names a queue of its own (the statistics log, the encoder's
// session thread).
class SerialQueue {
public:
    // `label` names the thread (the first 15 bytes, as Linux allows).
    explicit SerialQueue(std::string label);
    // Runs every block already handed over, then ends the thread.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // Hands `block` over and returns at once.
    void async(std::function<void()> block);
    // Blocks until every block handed over before this call has run. Never
    // call it from a block of the same queue.
    void drain();
    // Whether the calling thread is this queue's thread.
    bool isCurrent() const;

private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> blocks_;
    bool running_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace vantoro::platform
