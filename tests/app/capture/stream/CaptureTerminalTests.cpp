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

class CaptureBindingTest : public CaptureTest {};

TEST_F(CaptureBindingTest, StreamSetterBindsGenerationAndTerminalStateFollowsTheStream) {
    platform::CaptureStreamConfiguration configuration;
    auto first = openStream(configuration, false);
    const auto other = Stream::create(1, configuration, {});
    ASSERT_TRUE(capture().streamBinding(*first));
    EXPECT_EQ(capture().streamBinding(*first)->generation, 1);
    EXPECT_FALSE(capture().streamBinding(*other));
    EXPECT_TRUE(capture().acceptsStreamOutput(*first));
    EXPECT_FALSE(capture().acceptsStreamOutput(*other));

    const auto binding = *capture().streamBinding(*first);
    EXPECT_FALSE(capture().terminalStreamProven(binding)) << "nothing ended yet";
    capture().streamDidStop(*first, {platform::CaptureStreamError::streamDomain, -3808});
    EXPECT_FALSE(capture().streamSlotForTesting().terminalState().terminal) << "only the system's stop makes a stream terminal";
    capture().streamDidStop(*first, {platform::CaptureStreamError::streamDomain, -3821});
    const auto state = capture().streamSlotForTesting().terminalState();
    EXPECT_EQ(state.terminal, binding);
    EXPECT_EQ(state.systemStop, binding);
    EXPECT_TRUE(capture().terminalStreamProven(binding));
    EXPECT_FALSE(capture().terminalStreamProven({first.get(), binding.generation + 1}));
    EXPECT_FALSE(capture().acceptsStreamOutput(*first)) << "still current, but terminal";

    // Emptying the stream leaves the terminal record; setting the same stream again forgets it.
    capture().setStream(nullptr);
    EXPECT_TRUE(capture().terminalStreamProven(binding));
    capture().setStream(first);
    EXPECT_EQ(capture().streamSlotForTesting().terminalState().current, binding);
    EXPECT_FALSE(capture().streamSlotForTesting().terminalState().terminal);
    EXPECT_FALSE(capture().streamSlotForTesting().terminalState().systemStop);

    // Clearing another stream keeps the bindings but forgets the drain's generation.
    capture().streamDidStop(*first, {platform::CaptureStreamError::streamDomain, -3821});
    capture().setStream(nullptr);
    const int64_t stop = capture().raiseGeneration();
    EXPECT_EQ(drainStream(binding, stop), "") << "a proven, idle stream drains";
    EXPECT_EQ(capture().terminalDrainGeneration(), stop);
    capture().clearStreamBinding(*other);
    EXPECT_TRUE(capture().terminalStreamProven(binding));
    EXPECT_FALSE(capture().terminalDrainGeneration());
    capture().clearStreamBinding(*first);
    EXPECT_FALSE(capture().streamSlotForTesting().terminalState().current);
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
    ASSERT_TRUE(capture().configuration());
    EXPECT_EQ(capture().configuration()->width, 100);
    capture().streamDidStop(*stream, {platform::CaptureStreamError::streamDomain, -3821});
    const auto binding = *capture().streamBinding(*stream);
    capture().setStream(nullptr);
    EXPECT_FALSE(capture().configuration()) << "no stream runs";
    EXPECT_TRUE(capture().terminalStreamProven(binding)) << "the record stays for the stop";

    platform::CaptureStreamConfiguration second;
    second.width = 200;
    auto next = openStream(second, false);
    ASSERT_TRUE(capture().configuration());
    EXPECT_EQ(capture().configuration()->width, 200);
    EXPECT_FALSE(capture().terminalStreamProven(binding));
    EXPECT_FALSE(capture().streamSlotForTesting().terminalState().terminal);

    capture().streamDidStop(*next, {platform::CaptureStreamError::streamDomain, -3821});
    const auto nextBinding = *capture().streamBinding(*next);
    capture().setStream(nullptr);
    capture().clearStreamBinding(*next);
    EXPECT_FALSE(capture().terminalStreamProven(nextBinding));
    EXPECT_FALSE(capture().streamBinding(*next));
    EXPECT_FALSE(capture().streamSlotForTesting().terminalState().current);
}

TEST_F(CaptureBindingTest, StartCompletionWithFailedStartMakesTheStreamTerminalOnce) {
    platform::CaptureStreamConfiguration configuration;
    auto stream = openStream(configuration, false);
    capture().noteStartCompleted(*stream, platform::CaptureStreamError{platform::CaptureStreamError::streamDomain, -3802});
    EXPECT_TRUE(capture().streamSlotForTesting().terminalState().startCompleted);
    EXPECT_TRUE(capture().streamSlotForTesting().terminalState().terminal);
    EXPECT_FALSE(capture().streamSlotForTesting().terminalState().systemStop);

    auto second = openStream(configuration, false);
    capture().noteStartCompleted(*second, std::nullopt);
    capture().noteStartCompleted(*second, platform::CaptureStreamError{platform::CaptureStreamError::streamDomain, -3821});
    EXPECT_FALSE(capture().streamSlotForTesting().terminalState().terminal) << "only the first completion counts";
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

    const auto binding = *capture().streamBinding(*stream);
    capture().streamDidStop(*stream, {platform::CaptureStreamError::streamDomain, -3821});
    const int64_t stop = capture().raiseGeneration();
    capture().setStream(nullptr);
    EXPECT_EQ(drainStream(binding, stop), "");
    EXPECT_EQ(capture().encoder().inFlight(), 0);
    EXPECT_EQ(completed, evidence("submitted")) << "every submitted frame completed exactly once";
    EXPECT_TRUE(capture().audio().pending().empty());
    const auto path = capture().videoPath();
    EXPECT_FALSE(path.latestFrame().frame);
    EXPECT_FALSE(path.latestFrame().pending);
    EXPECT_FALSE(path.frameGate().nextSlot);
}

TEST_F(CaptureBindingTest, DrainHoldsAnUnprovenStreamABlockedQueueAndAReplacedStream) {
    platform::CaptureStreamConfiguration configuration;
    auto stream = openStream(configuration, false);
    const auto binding = *capture().streamBinding(*stream);
    capture().setStream(nullptr);
    EXPECT_EQ(drainStream(binding, 2), CaptureController::identityUnverifiedText);
    EXPECT_EQ(capture().terminalDrainGeneration(), 2) << "the failed drain keeps its generation";

    capture().setStream(stream);
    capture().streamDidStop(*stream, {platform::CaptureStreamError::streamDomain, -3821});
    capture().setStream(nullptr);
    // The video queue stays busy for longer than the drain's second.
    std::atomic<bool> release = false;
    capture().videoQueue().async([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const double before = clock().uptimeSeconds();
    EXPECT_EQ(drainStream(binding, capture().generation(), Queues::held), CaptureController::drainUnverifiedText);
    EXPECT_NEAR(clock().uptimeSeconds() - before, 1.0, 0.01);
    release = true;
    capture().videoQueue().drain();

    // A new stream set while the drain waits makes it invalid.
    capture().setStream(stream);
    capture().streamDidStop(*stream, {platform::CaptureStreamError::streamDomain, -3821});
    const auto again = *capture().streamBinding(*stream);
    capture().setStream(nullptr);
    release = false;
    capture().videoQueue().async([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    auto replacement = Stream::create(1, configuration, {});
    std::exception_ptr error;
    auto drain = detail::capture(capture().drainTerminalStream(again, capture().generation()), &error);
    capture().setStream(replacement);
    release = true;
    capture().videoQueue().drain();
    const double beforeReplaced = clock().uptimeSeconds();
    QCoro::waitFor(std::move(drain));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), MacError);
    EXPECT_LT(clock().uptimeSeconds() - beforeReplaced, 1.0) << "the video block found the stream replaced";
}

}  // namespace
}  // namespace vantoro::testing
