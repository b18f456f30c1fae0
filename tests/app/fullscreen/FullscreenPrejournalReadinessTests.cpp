#include <deque>
#include <exception>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "native/App/fullscreen/FullscreenPrejournalReadiness.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

using Readiness = FullscreenPrejournalReadiness;
using SourceFailure = NativeFullscreenSourceFailure;

// One scripted read: each observation answers from `answers` (nothing is a
// `changed` failure unless `unavailable`), each proof from `proofs` (the last
// one repeats), and the clock moves 0.1 s at every pause.
struct Script {
    std::deque<std::optional<int>> answers;
    std::deque<uint32_t> proofs{1};
    bool unavailable = false;
    std::optional<int> invalidAfterObservations;
    double start = 10;

    int observations = 0;
    int proofCalls = 0;
    int pauses = 0;
    double clock = 0;

    Readiness::Operations operations() {
        clock = start;
        Readiness::Operations ops;
        ops.valid = [this] { return !invalidAfterObservations || observations < *invalidAfterObservations; };
        ops.proof = [this] {
            ++proofCalls;
            const uint32_t display = proofs.front();
            if (proofs.size() > 1) proofs.pop_front();
            return Readiness::Binding{display, "P", "V", "preimage"};
        };
        ops.observe = [this] {
            ++observations;
            const auto answer = answers.front();
            if (answers.size() > 1) answers.pop_front();
            if (!answer) throw SourceFailure(unavailable ? SourceFailure::Case::unavailable : SourceFailure::Case::changed);
            NativeFullscreenObservation observation;
            observation.frame.width = *answer;
            return observation;
        };
        ops.retryable = SourceFailure::isChanged;
        ops.pause = [this]() -> QCoro::Task<void> {
            ++pauses;
            clock += 0.1;
            co_return;
        };
        ops.now = [this] { return clock; };
        return ops;
    }
    NativeFullscreenObservation read() { return runTask(Readiness::read(operations())); }
};

TEST(FullscreenPrejournalReadinessTest, AFirstObservationIsTakenWithoutProofOrPause) {
    Script script{{7}};
    EXPECT_EQ(script.read().frame.width, 7);
    EXPECT_EQ(script.proofCalls, 0);
    EXPECT_EQ(script.pauses, 0);
}

TEST(FullscreenPrejournalReadinessTest, AChangedObservationIsRetriedAndConfirmedAfterAPause) {
    Script script{{std::nullopt, 5}};
    EXPECT_EQ(script.read().frame.width, 5);
    EXPECT_EQ(script.observations, 2);
    EXPECT_EQ(script.pauses, 2) << "one retry pause and one confirming pause";
}

TEST(FullscreenPrejournalReadinessTest, ReadsThatCannotSucceedEndWithTheirOwnError) {
    {
        Script script{{std::nullopt}};
        script.unavailable = true;
        EXPECT_THROW(script.read(), SourceFailure);
        EXPECT_EQ(script.observations, 1) << "unavailable is not retried";
    }
    {
        Script script{{std::nullopt}};
        try {
            script.read();
            ADD_FAILURE() << "three changed observations succeeded";
        } catch (const SourceFailure& error) {
            EXPECT_EQ(error, SourceFailure::Case::changed);
        }
        EXPECT_EQ(script.observations, 3);
        EXPECT_EQ(script.pauses, 2);
    }
}

TEST(FullscreenPrejournalReadinessTest, ABindingThatChangesOrLostValidityCancelsTheRead) {
    {
        // The next observation would succeed, but the binding moved first.
        Script script{{std::nullopt, 5}};
        script.proofs = {1, 2};
        EXPECT_THROW(script.read(), platform::CancellationError);
        EXPECT_EQ(script.observations, 1);
    }
    {
        Script script{{std::nullopt, 5}};
        script.invalidAfterObservations = 1;
        EXPECT_THROW(script.read(), platform::CancellationError);
    }
}

TEST(FullscreenPrejournalReadinessTest, TheClockBoundsTheRead) {
    for (const double start : {-1.0, std::numeric_limits<double>::infinity()}) {
        Script script{{7}};
        script.start = start;
        EXPECT_THROW(script.read(), Readiness::Failure) << start;
        EXPECT_EQ(script.observations, 0);
    }
    // The clock reaches start + 2 s during the confirming pause of a successful attempt.
    Script script{{std::nullopt, 5}};
    Readiness::Operations ops = script.operations();
    ops.pause = [&script]() -> QCoro::Task<void> {
        ++script.pauses;
        script.clock += script.pauses == 2 ? 2.0 : 0.1;
        co_return;
    };
    EXPECT_THROW(runTask(Readiness::read(std::move(ops))), Readiness::Failure);
}

}  // namespace
}  // namespace vantoro::testing
