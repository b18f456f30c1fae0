#include <cstdint>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "native/App/capture/input/LocalInputWatch.h"
#include "platform/mac/EventMonitors.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

constexpr uint64_t kMask = 0x0A4004CA;

// Who removes the capture's input monitors, on the simulated Mac's real monitors.
class LocalInputWatchTest : public VantoroTest {
protected:
    static LocalInputWatch::Handler ignore() {
        return [](const platform::InputEvent&) {};
    }
    // Monitors beyond those the process had when the case began.
    size_t installed() const { return platform::EventMonitors::installedCount() - before_; }

private:
    size_t before_ = platform::EventMonitors::installedCount();
};

TEST_F(LocalInputWatchTest, OnlyTheClaimThatInstalledThePairRemovesIt) {
    LocalInputWatch watch;
    auto first = watch.claim(kMask, ignore());
    ASSERT_TRUE(first.holds());
    EXPECT_TRUE(watch.complete());
    EXPECT_EQ(installed(), 2u);

    auto second = watch.claim(kMask, ignore());
    EXPECT_FALSE(second.holds()) << "a pair already stands";
    second.end();
    EXPECT_EQ(installed(), 2u) << "the claim that found the pair removes nothing";

    auto moved = std::move(first);
    first.end();
    EXPECT_EQ(installed(), 2u) << "the hold went with the move";
    moved.end();
    EXPECT_FALSE(watch.standing());
    EXPECT_EQ(installed(), 0u);
}

TEST_F(LocalInputWatchTest, AClaimWhosePairWasReplacedLeavesTheNewPairStanding) {
    LocalInputWatch watch;
    {
        auto stale = watch.claim(kMask, ignore());
        ASSERT_TRUE(stale.holds());
        // The start puts its own pair in place of whatever stood.
        watch.replace(kMask, ignore());
        EXPECT_EQ(installed(), 2u);
    }
    EXPECT_TRUE(watch.complete()) << "the stale claim's end did not remove the start's pair";
    EXPECT_EQ(installed(), 2u);
}

TEST_F(LocalInputWatchTest, AnAdoptedPairEndsWithItsClaimUnlessItIsKept) {
    LocalInputWatch watch;
    EXPECT_FALSE(watch.adopt().holds()) << "nothing stands to adopt";

    watch.replace(kMask, ignore());
    auto kept = watch.adopt();
    ASSERT_TRUE(kept.holds());
    kept.keep();
    kept.end();
    EXPECT_EQ(installed(), 2u) << "a kept pair stands for a later stop";

    auto adopted = watch.adopt();
    ASSERT_TRUE(adopted.holds());
    adopted.end();
    EXPECT_EQ(installed(), 0u);
}

TEST_F(LocalInputWatchTest, TheWatchsEndRemovesThePairWhoeverHoldsIt) {
    auto watch = std::make_unique<LocalInputWatch>();
    auto claim = watch->claim(kMask, ignore());
    ASSERT_TRUE(claim.holds());
    watch.reset();
    EXPECT_EQ(installed(), 0u);
    claim.end();  // The watch is gone: nothing is left to remove.
    EXPECT_EQ(installed(), 0u);
}

}  // namespace
