#include <gtest/gtest.h>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

// The capture's own local audio guard is a real child of the built
// application that mutes the simulated Mac's output.
class CaptureStopAudioTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        capture_ = std::make_unique<CaptureController>();
        output_ = simulatedMac().transact([](sim::SimState& state) {
            const uint32_t output = state.audio.add({0, "Speakers", "A", 0});
            state.audio.setDefaults(output, output);
            return output;
        });
    }

    void TearDown() override {
        capture_.reset();
        VantoroTest::TearDown();
    }

    CaptureController& capture() { return *capture_; }
    uint32_t mute() const { return simulatedMac().read().audio.device(output_)->mute; }

    uint32_t output_ = 0;
    std::unique_ptr<CaptureController> capture_;
};

TEST_F(CaptureStopAudioTest, AStopRestoresTheMutedOutputUnlessItKeepsTheMute) {
    runTask(capture().localAudio().begin());
    ASSERT_EQ(mute(), 1u);

    runTask(capture().stop({false, false, true}, CaptureStopCoordinator::Origin::startTransition));
    EXPECT_FALSE(capture().lastStopFailure());
    EXPECT_EQ(mute(), 1u) << "a start transition that keeps the mute leaves the guard alone";
    EXPECT_NO_THROW(capture().localAudio().requireConnectionReady());

    runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
    EXPECT_FALSE(capture().lastStopFailure());
    EXPECT_EQ(mute(), 0u);
    EXPECT_NO_THROW(capture().localAudio().requireRestored());
}

TEST_F(CaptureStopAudioTest, AHeldCleanupRestoresTheAudioEvenWhenTheStopKeptTheMute) {
    runTask(capture().localAudio().begin());
    ASSERT_EQ(mute(), 1u);
    std::vector<std::string> notices;
    capture().callbacks.cleanupNotice = [&notices](const std::string& text) { notices.push_back(text); };
    capture().cleanupDesktopsForTesting().restoreOwnedDesktops = []() -> QCoro::Task<void> {
        throw std::runtime_error("Desktop restore failed.");
        co_return;
    };
    runTask(capture().stop({false, false, true}, CaptureStopCoordinator::Origin::external));
    EXPECT_TRUE(capture().lastStopFailure());
    EXPECT_EQ(capture().nativeSpacesStatus(), CaptureStopTexts::captureHeld);
    EXPECT_EQ(mute(), 0u);
    EXPECT_NO_THROW(capture().localAudio().requireRestored());
    EXPECT_EQ(notices.size(), 1u);
}

}  // namespace
}  // namespace vantoro::testing
