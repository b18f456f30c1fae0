#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "native/App/capture/stream/CaptureTerminalDrainLatch.h"
#include "native/App/pairing/MacError.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

using Stream = platform::ScreenCaptureStream;

TEST(CaptureTerminalDrainLatch, RefusesBadAndLateClaimsAndAnswersOnce) {
    double now = 0;
    std::vector<bool> outcomes;
    CaptureTerminalDrainLatch latch(
        1.0, [&] { return now; }, [&](bool drained) { outcomes.push_back(drained); });
    EXPECT_FALSE(latch.claim(-1));
    EXPECT_FALSE(latch.claim(2));
    EXPECT_TRUE(latch.claim(0));
    EXPECT_FALSE(latch.claim(0));
    latch.finish(0, true);
    EXPECT_TRUE(outcomes.empty()) << "the audio queue is still awaited";
    now = 1.0;  // the deadline itself is too late
    EXPECT_FALSE(latch.claim(1));
    latch.finish(1, true);
    latch.fail();
    EXPECT_EQ(outcomes, std::vector<bool>{false});

    std::vector<bool> second;
    CaptureTerminalDrainLatch both(
        1.0, [] { return 0.5; }, [&](bool drained) { second.push_back(drained); });
    ASSERT_TRUE(both.claim(1));
    ASSERT_TRUE(both.claim(0));
    both.finish(1, true);
    both.finish(0, true);
    both.fail();
    EXPECT_EQ(second, std::vector<bool>{true});
    EXPECT_FALSE(both.claim(0));
}

class CaptureBindingTest : public CaptureTest {
protected:
    // The running stream's configuration; nothing while no stream runs.
    std::optional<platform::CaptureStreamConfiguration> runningConfiguration() {
        const auto running = capture().streamSlotForTesting().running();
        return running ? running->configuration() : std::nullopt;
    }
};

TEST_F(CaptureBindingTest, StreamSetterBindsGenerationAndTerminalStateFollowsTheStream) {
    platform::CaptureStreamConfiguration configuration;
    auto first = openStream(configuration, false);
    const auto other = Stream::create(1, configuration, {});
    ASSERT_TRUE(capture().streamSlotForTesting().binding(*first));
    EXPECT_EQ(capture().streamSlotForTesting().binding(*first)->generation, 1);
    EXPECT_FALSE(capture().streamSlotForTesting().binding(*other));
    EXPECT_TRUE(capture().streamSlotForTesting().acceptsOutput(*first));
    EXPECT_FALSE(capture().streamSlotForTesting().acceptsOutput(*other));

    const auto binding = *capture().streamSlotForTesting().binding(*first);
    EXPECT_FALSE(capture().streamSlotForTesting().proven(binding)) << "nothing ended yet";
    capture().streamDidStopForTesting(*first, {platform::CaptureStreamError::streamDomain, -3808});
    EXPECT_FALSE(capture().streamSlotForTesting().terminalStateForTesting().terminal)
        << "only the system's stop makes a stream terminal";
    capture().streamDidStopForTesting(*first, {platform::CaptureStreamError::streamDomain, -3821});
    const auto state = capture().streamSlotForTesting().terminalStateForTesting();
    EXPECT_EQ(state.terminal, binding);
    EXPECT_EQ(state.systemStop, binding);
    EXPECT_TRUE(capture().streamSlotForTesting().proven(binding));
    EXPECT_FALSE(capture().streamSlotForTesting().proven({first.get(), binding.generation + 1}));
    EXPECT_FALSE(capture().streamSlotForTesting().acceptsOutput(*first)) << "still current, but terminal";

    // Emptying the stream leaves the terminal record; setting the same stream again forgets it.
    capture().streamSlotForTesting().empty();
    EXPECT_TRUE(capture().streamSlotForTesting().proven(binding));
    installStream(first);
    EXPECT_EQ(capture().streamSlotForTesting().terminalStateForTesting().current, binding);
    EXPECT_FALSE(capture().streamSlotForTesting().terminalStateForTesting().terminal);
    EXPECT_FALSE(capture().streamSlotForTesting().terminalStateForTesting().systemStop);

    // Clearing another stream keeps the bindings but forgets the drain's generation.
    capture().streamDidStopForTesting(*first, {platform::CaptureStreamError::streamDomain, -3821});
    capture().streamSlotForTesting().empty();
    const int64_t stop = ++capture().generationForTesting();
    EXPECT_EQ(drainStream(binding, stop), "") << "a proven, idle stream drains";
    EXPECT_EQ(capture().streamSlotForTesting().drainGenerationForTesting(), stop);
    capture().streamSlotForTesting().clearBinding(*other);
    EXPECT_TRUE(capture().streamSlotForTesting().proven(binding));
    EXPECT_FALSE(capture().streamSlotForTesting().drainGenerationForTesting());
    capture().streamSlotForTesting().clearBinding(*first);
    EXPECT_FALSE(capture().streamSlotForTesting().terminalStateForTesting().current);
    settle();
    EXPECT_TRUE(failures.empty()) << "the reports were for an earlier state of the binding";
}

// A stream's configuration goes with it when it is emptied, while its terminal
// record stays for the stop; the next stream starts from its own configuration
// and no record of the last one, and a proven stop lets the last one go.
TEST_F(CaptureBindingTest, EachStreamKeepsItsOwnConfigurationAndTerminalRecord) {
    platform::CaptureStreamConfiguration first;
    first.width = 100;
    auto stream = openStream(first, false);
    ASSERT_TRUE(runningConfiguration());
    EXPECT_EQ(runningConfiguration()->width, 100);
    capture().streamDidStopForTesting(*stream, {platform::CaptureStreamError::streamDomain, -3821});
    const auto binding = *capture().streamSlotForTesting().binding(*stream);
    capture().streamSlotForTesting().empty();
    EXPECT_FALSE(runningConfiguration()) << "no stream runs";
    EXPECT_TRUE(capture().streamSlotForTesting().proven(binding)) << "the record stays for the stop";

    platform::CaptureStreamConfiguration second;
    second.width = 200;
    auto next = openStream(second, false);
    ASSERT_TRUE(runningConfiguration());
    EXPECT_EQ(runningConfiguration()->width, 200);
    EXPECT_FALSE(capture().streamSlotForTesting().proven(binding));
    EXPECT_FALSE(capture().streamSlotForTesting().terminalStateForTesting().terminal);

    capture().streamDidStopForTesting(*next, {platform::CaptureStreamError::streamDomain, -3821});
    const auto nextBinding = *capture().streamSlotForTesting().binding(*next);
    capture().streamSlotForTesting().empty();
    capture().streamSlotForTesting().clearBinding(*next);
    EXPECT_FALSE(capture().streamSlotForTesting().proven(nextBinding));
    EXPECT_FALSE(capture().streamSlotForTesting().binding(*next));
    EXPECT_FALSE(capture().streamSlotForTesting().terminalStateForTesting().current);
}

TEST_F(CaptureBindingTest, StartCompletionWithFailedStartMakesTheStreamTerminalOnce) {
    platform::CaptureStreamConfiguration configuration;
    auto stream = openStream(configuration, false);
    capture().streamSlotForTesting().noteStartCompleted(
        *stream, platform::CaptureStreamError{platform::CaptureStreamError::streamDomain, -3802});
    EXPECT_TRUE(capture().streamSlotForTesting().terminalStateForTesting().startCompleted);
    EXPECT_TRUE(capture().streamSlotForTesting().terminalStateForTesting().terminal);
    EXPECT_FALSE(capture().streamSlotForTesting().terminalStateForTesting().systemStop);

    auto second = openStream(configuration, false);
    capture().streamSlotForTesting().noteStartCompleted(*second, std::nullopt);
    capture().streamSlotForTesting().noteStartCompleted(
        *second, platform::CaptureStreamError{platform::CaptureStreamError::streamDomain, -3821});
    EXPECT_FALSE(capture().streamSlotForTesting().terminalStateForTesting().terminal) << "only the first completion counts";
}

TEST_F(CaptureBindingTest, DrainStopsTheEncoderOnItsQueueAndCompletesEveryPendingFrame) {
    platform::CaptureStreamConfiguration configuration;
    auto stream = openStream(configuration, false);
    std::atomic<int> completed = 0;
    capture().encoder().setOutput([&](std::vector<uint8_t>, int64_t) { ++completed; });
    // A frame goes to the encoder, then the stream ends; the drain's stop completes what is pending.
    deliver(*stream, screenSample(platform::CaptureSample::complete, 0.01, 10));
    ASSERT_EQ(evidence("submitted"), 1);
    capture().audio().samples(std::vector<float>(100, 0.5f));
    EXPECT_EQ(capture().audio().pending().size(), 100u);

    const auto binding = *capture().streamSlotForTesting().binding(*stream);
    capture().streamDidStopForTesting(*stream, {platform::CaptureStreamError::streamDomain, -3821});
    const int64_t stop = ++capture().generationForTesting();
    capture().streamSlotForTesting().empty();
    EXPECT_EQ(drainStream(binding, stop), "");
    EXPECT_EQ(capture().encoder().inFlight(), 0);
    EXPECT_EQ(completed, evidence("submitted")) << "every submitted frame completed exactly once";
    EXPECT_TRUE(capture().audio().pending().empty());
    const auto path = capture().videoPathForTesting();
    EXPECT_FALSE(path.latestFrame().frame);
    EXPECT_FALSE(path.latestFrame().pending);
    EXPECT_FALSE(path.frameGate().nextSlot);
}

TEST_F(CaptureBindingTest, DrainHoldsAnUnprovenStreamABlockedQueueAndAReplacedStream) {
    platform::CaptureStreamConfiguration configuration;
    auto stream = openStream(configuration, false);
    const auto binding = *capture().streamSlotForTesting().binding(*stream);
    capture().streamSlotForTesting().empty();
    EXPECT_EQ(drainStream(binding, 2), CaptureController::identityUnverifiedText);
    EXPECT_EQ(capture().streamSlotForTesting().drainGenerationForTesting(), 2) << "the failed drain keeps its generation";

    installStream(stream);
    capture().streamDidStopForTesting(*stream, {platform::CaptureStreamError::streamDomain, -3821});
    capture().streamSlotForTesting().empty();
    // The video queue stays busy for longer than the drain's second.
    std::atomic<bool> release = false;
    videoQueue().async([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const double before = clock().uptimeSeconds();
    EXPECT_EQ(drainStream(binding, capture().generationForTesting(), Queues::held), CaptureController::drainUnverifiedText);
    EXPECT_NEAR(clock().uptimeSeconds() - before, 1.0, 0.01);
    release = true;
    videoQueue().drain();

    // A new stream set while the drain waits makes it invalid.
    installStream(stream);
    capture().streamDidStopForTesting(*stream, {platform::CaptureStreamError::streamDomain, -3821});
    const auto again = *capture().streamSlotForTesting().binding(*stream);
    capture().streamSlotForTesting().empty();
    release = false;
    videoQueue().async([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    auto replacement = Stream::create(1, configuration, {});
    std::exception_ptr error;
    auto drain = detail::capture(capture().drainTerminalStreamForTesting(again, capture().generationForTesting()), &error);
    installStream(replacement);
    release = true;
    videoQueue().drain();
    const double beforeReplaced = clock().uptimeSeconds();
    QCoro::waitFor(std::move(drain));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), MacError);
    EXPECT_LT(clock().uptimeSeconds() - beforeReplaced, 1.0) << "the video block found the stream replaced";
}

}  // namespace
}  // namespace vantoro::testing
