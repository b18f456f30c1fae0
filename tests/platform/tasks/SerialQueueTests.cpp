#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tasks/SerialQueue.h"

using vantoro::platform::SerialQueue;

namespace {

TEST(SerialQueue, RunsBlocksOneAtATimeInOrderOffTheCallersThread) {
    std::vector<int> order;
    std::atomic<int> running{0};
    bool overlapped = false;
    bool onCaller = false;
    const auto caller = std::this_thread::get_id();
    {
        SerialQueue queue("test.serial");
        for (int n = 0; n < 100; ++n) {
            queue.async([&, n] {
                overlapped |= running.fetch_add(1) != 0;
                onCaller |= std::this_thread::get_id() == caller;
                order.push_back(n);
                running.fetch_sub(1);
            });
        }
        queue.drain();
        EXPECT_EQ(order.size(), 100u) << "drain returns after every block handed over";
        bool inside = false;
        queue.async([&] { inside = queue.isCurrent(); });
        queue.drain();
        EXPECT_TRUE(inside);
        EXPECT_FALSE(queue.isCurrent());
        for (int n = 100; n < 200; ++n) queue.async([&, n] { order.push_back(n); });
    }  // the destructor still runs what was handed over
    ASSERT_EQ(order.size(), 200u);
    for (int n = 0; n < 200; ++n) EXPECT_EQ(order[size_t(n)], n);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}

}  // namespace
