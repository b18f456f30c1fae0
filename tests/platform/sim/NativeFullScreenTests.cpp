#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/sim/Commands.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::sim {
namespace {

using platform::Rect;
using std::chrono::milliseconds;

class NativeFullScreenTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        mac_.emplace(simulatedMac());
        mac_->transact([this](SimState& state) {
            const int32_t pid = testing::SimScenario::addApp(state, "Player");
            desktop_ = state.display(1)->currentSpace;
            window_ = testing::SimScenario::addWindow(state, pid, {desktop_}, kWindowed);
            other_ = testing::SimScenario::addWindow(state, pid, {desktop_}, {40, 60, 500, 400});
        });
    }

    void request(bool on) {
        mac_->transact([&](SimState& state) {
            Commands::run(state, {{"command", "setFullScreen"}, {"window", window_}, {"on", on}});
        });
    }
    Window window() const { return *mac_->read().window(window_); }
    uint64_t current() const { return mac_->read().display(1)->currentSpace; }
    void step() { clock().advance(milliseconds(kFullScreenStepMilliseconds)); }

    static constexpr Rect kWindowed{200, 150, 600, 400};
    static constexpr Rect kDisplay{0, 0, 1512, 982};
    std::optional<SimulatedMac> mac_;
    uint64_t desktop_ = 0;
    uint32_t window_ = 0;
    uint32_t other_ = 0;
};

TEST_F(NativeFullScreenTest, EnteringMovesTheWindowToASpaceOfItsOwnAndReadsFullScreenOnceItFillsTheDisplay) {
    request(true);
    EXPECT_EQ(window().frame, kWindowed);
    EXPECT_FALSE(window().fullscreen);

    step();
    const uint64_t own = current();
    EXPECT_NE(own, desktop_);
    EXPECT_EQ(mac_->read().display(1)->space(own)->type, SpaceType::fullscreen);
    EXPECT_EQ(window().spaces, std::set<uint64_t>{own});
    EXPECT_FALSE(mac_->read().window(other_)->onScreen);
    EXPECT_FALSE(window().fullscreen);
    const Rect moving = window().frame;
    EXPECT_NE(moving, kWindowed);
    EXPECT_NE(moving, kDisplay);

    step();
    EXPECT_FALSE(window().fullscreen);
    EXPECT_NE(window().frame, moving);
    step();
    EXPECT_TRUE(window().fullscreen);
    EXPECT_EQ(window().frame, kDisplay);
    // Settled: later reads see the same.
    step();
    EXPECT_EQ(window().frame, kDisplay);
}

TEST_F(NativeFullScreenTest, LeavingReadsFalseAtOnceThenSettlesOnTheFrameAndDesktopItCameFrom) {
    request(true);
    for (int i = 0; i < kFullScreenSteps; ++i) step();
    const uint64_t own = current();
    request(false);
    EXPECT_TRUE(window().fullscreen);

    step();
    EXPECT_FALSE(window().fullscreen);
    EXPECT_EQ(current(), desktop_);
    EXPECT_EQ(window().spaces, std::set<uint64_t>{desktop_});
    EXPECT_TRUE(mac_->read().window(other_)->onScreen);
    EXPECT_NE(window().frame, kWindowed);
    step();
    step();
    EXPECT_EQ(window().frame, kWindowed);
    EXPECT_EQ(mac_->read().display(1)->space(own), nullptr);
    EXPECT_TRUE(mac_->read().nativeFullScreens.empty());
}

TEST_F(NativeFullScreenTest, AWindowStillAnimatingOrMinimizedRefusesAnotherRequest) {
    request(true);
    EXPECT_THROW(request(false), SimError);
    for (int i = 0; i < kFullScreenSteps; ++i) step();
    // Already where it was asked to be: nothing happens.
    request(true);
    EXPECT_TRUE(mac_->read().nativeFullScreens.front().steps.empty());

    mac_->transact([&](SimState& state) { state.setMinimized(other_, true); });
    EXPECT_THROW(mac_->transact([&](SimState& state) { state.requestNativeFullScreen(other_, true, 0); }), SimError);
}

}  // namespace
}  // namespace vantoro::sim
