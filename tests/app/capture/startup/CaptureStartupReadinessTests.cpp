#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capture/startup/CaptureStartupReadiness.h"
#include "native/App/capture/startup/NativeFullscreenReadiness.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

// One scripted sample: a geometry, or a waiting at a stage, or another failure.
struct Waiting {
    int stage;
};
struct Fails {};
using Step = std::variant<int, Waiting, Fails>;

// A reader driven by a script on its own clock: every sample takes
// `sampleSeconds`, every pause 0.1 s; the proof is `proofValue`.
class ReadinessScript {
public:
    std::vector<Step> steps;
    std::vector<bool> confirmations;
    double clock = 100.0;
    double sampleSeconds = 0.01;
    int proofValue = 7;
    // After this many samples the proof reads differently (never when negative).
    int proofChangesAfter = -1;
    bool valid = true;

    int samples = 0;
    int pauses = 0;
    int confirms = 0;
    int proofs = 0;
    std::vector<int> recordedStages;

    using Reader = CaptureStartupReadiness;
    Reader::Callbacks<int, int, std::string> callbacks() {
        Reader::Callbacks<int, int, std::string> callbacks;
        callbacks.valid = [this] { return valid; };
        callbacks.proof = [this] {
            ++proofs;
            return proofChangesAfter >= 0 && samples > proofChangesAfter ? proofValue + 1 : proofValue;
        };
        callbacks.sample = [this] { return sample(); };
        callbacks.pause = [this] { return pause(); };
        callbacks.confirmAfterDrain = [this](const int&) {
            const bool answer = confirms < static_cast<int>(confirmations.size()) ? confirmations[confirms] : true;
            ++confirms;
            return answer;
        };
        callbacks.failureStage = [this](int stage) { recordedStages.push_back(stage); };
        callbacks.now = [this] { return clock; };
        return callbacks;
    }

    std::string read() { return runTask(Reader::read(callbacks())); }

private:
    QCoro::Task<CaptureStartupSample<int, std::string>> sample() {
        const int index = samples++;
        clock += sampleSeconds;
        const Step step = index < static_cast<int>(steps.size()) ? steps[index] : Step{1000 + index};
        if (const auto* waiting = std::get_if<Waiting>(&step)) {
            throw CaptureStartupWaiting::on(waiting->stage, std::runtime_error("waited at " + std::to_string(waiting->stage)));
        }
        if (std::holds_alternative<Fails>(step)) throw std::logic_error("sample failed");
        co_return CaptureStartupSample<int, std::string>{std::get<int>(step), "sample " + std::to_string(index)};
    }
    QCoro::Task<void> pause() {
        ++pauses;
        clock += 0.1;
        co_return;
    }
};

std::string errorOf(ReadinessScript& script) {
    try {
        script.read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

class CaptureStartupReadinessTest : public VantoroTest {};

TEST_F(CaptureStartupReadinessTest, AgreeingSamplesAreDrainedConfirmedAndReturnTheSecondValue) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> confirmations;
        std::string value;
        int samples;
        int confirms;
    };
    const std::vector<Case> cases{
        {"A A", {1, 1}, {}, "sample 1", 2, 1},
        {"A B B", {1, 2, 2}, {}, "sample 2", 3, 1},
        {"A A refused, then A A", {1, 1, 1, 1}, {false, true}, "sample 3", 4, 2},
        {"a waiting is forgotten by a later sample", {Waiting{85}, 3, 3}, {}, "sample 2", 3, 1},
    };
    for (const auto& test : cases) {
        ReadinessScript script;
        script.steps = test.steps;
        script.confirmations = test.confirmations;
        EXPECT_EQ(script.read(), test.value) << test.name;
        EXPECT_EQ(script.samples, test.samples) << test.name;
        EXPECT_EQ(script.confirms, test.confirms) << test.name;
        EXPECT_TRUE(script.recordedStages.empty()) << test.name;
    }
}

TEST_F(CaptureStartupReadinessTest, AReadThatNeverSettlesEndsUnstableOrWithItsPendingWaiting) {
    ReadinessScript never;
    never.steps = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    never.sampleSeconds = 0.0;
    EXPECT_EQ(errorOf(never), NativeStartupUnstableGeometry::text);
    EXPECT_EQ(never.samples, 12) << "at most twelve samples, even before the deadline";
    EXPECT_EQ(never.recordedStages, std::vector<int>{89});

    ReadinessScript waiting;
    waiting.steps = std::vector<Step>(12, Waiting{85});
    EXPECT_EQ(errorOf(waiting), "waited at 85");
    EXPECT_EQ(waiting.recordedStages, std::vector<int>{85});

    ReadinessScript recovered;
    recovered.steps = {Waiting{85}, Waiting{85}, 4};
    recovered.sampleSeconds = 0.5;
    EXPECT_EQ(errorOf(recovered), NativeStartupUnstableGeometry::text) << "the sample that succeeded cleared the waiting";
    EXPECT_EQ(recovered.recordedStages, std::vector<int>{89});

    // The agreeing sample arrives after the two seconds: it is discarded.
    ReadinessScript late;
    late.steps = {1, 1};
    late.sampleSeconds = 1.0;
    EXPECT_EQ(errorOf(late), NativeStartupUnstableGeometry::text);
    EXPECT_EQ(late.confirms, 0);
}

TEST_F(CaptureStartupReadinessTest, FailuresThatAreNotWaitingsEndTheReadAtOnce) {
    ReadinessScript changed;
    changed.steps = {Waiting{85}, 1, 1};
    changed.proofChangesAfter = 0;
    EXPECT_EQ(errorOf(changed), NativeStartupIdentityChanged::text);
    EXPECT_EQ(changed.samples, 1);
    EXPECT_TRUE(changed.recordedStages.empty()) << "a propagated failure records no stage";

    ReadinessScript failing;
    failing.steps = {1, Fails{}, 1};
    EXPECT_EQ(errorOf(failing), "sample failed");
    EXPECT_EQ(failing.samples, 2);

    ReadinessScript invalid;
    invalid.valid = false;
    EXPECT_THROW(invalid.read(), platform::CancellationError);
    EXPECT_EQ(invalid.samples, 0);

    for (const double first : {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ReadinessScript clock;
        clock.clock = first;
        clock.valid = false;
        EXPECT_EQ(errorOf(clock), NativeStartupIdentityChanged::text) << first;
        EXPECT_EQ(clock.proofs + clock.samples, 0) << "nothing is read before the clock is checked";
    }
}

// The fullscreen reader over scripted observations: each either succeeds,
// is unavailable, or has changed; pauses take 0.1 s of its own clock.
struct FullscreenScript {
    using Failure = NativeFullscreenSourceFailure;
    std::vector<std::optional<Failure::Case>> observations;
    int proofChangesAfter = -1;
    double clock = 10.0;
    int observed = 0;
    int pauses = 0;

    std::string read() {
        NativeFullscreenReadiness::Callbacks<int> callbacks;
        callbacks.valid = [] { return true; };
        callbacks.proof = [this] { return proofChangesAfter >= 0 && observed > proofChangesAfter ? 2 : 1; };
        callbacks.observe = [this] {
            const auto outcome = observations.at(observed++);
            if (outcome) throw Failure(*outcome);
            NativeFullscreenObservation observation;
            observation.viewport = {0, 0, 100, 100};
            return observation;
        };
        callbacks.pause = [this]() -> QCoro::Task<void> {
            ++pauses;
            clock += 0.1;
            co_return;
        };
        callbacks.now = [this] { return clock; };
        try {
            const auto observation = runTask(NativeFullscreenReadiness::read(std::move(callbacks)));
            return observation.viewport.width == 100 ? "observed" : "wrong observation";
        } catch (const Failure& failure) {
            return failure.value() == Failure::Case::unavailable ? "unavailable" : "changed";
        }
    }
};

TEST_F(CaptureStartupReadinessTest, TheFullscreenReadRetriesOnlyAnUnavailableSourceAndAtMostFourTimes) {
    using Case = NativeFullscreenSourceFailure::Case;
    FullscreenScript recovers;
    recovers.observations = {Case::unavailable, Case::unavailable, std::nullopt};
    EXPECT_EQ(recovers.read(), "observed");
    EXPECT_EQ(recovers.pauses, 2);

    FullscreenScript never;
    never.observations = std::vector<std::optional<Case>>(5, Case::unavailable);
    EXPECT_EQ(never.read(), "unavailable");
    EXPECT_EQ(never.observed, 4);
    EXPECT_EQ(never.pauses, 3);

    FullscreenScript changed;
    changed.observations = {Case::changed, std::nullopt};
    EXPECT_EQ(changed.read(), "changed");
    EXPECT_EQ(changed.observed, 1);

    FullscreenScript moved;
    moved.observations = {Case::unavailable, std::nullopt};
    moved.proofChangesAfter = 0;
    EXPECT_EQ(moved.read(), "changed") << "the proof changed after an unavailable observation";
    EXPECT_EQ(moved.pauses, 0);
}

}  // namespace
}  // namespace vantoro::testing
