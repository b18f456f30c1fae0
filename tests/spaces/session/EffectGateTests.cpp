#include <gtest/gtest.h>

#include <chrono>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/operations/EffectGate.h"
#include "native/SpacesRuntime/session/SessionActivity.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "tests/spaces/RunFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;
using namespace std::chrono_literals;

namespace {

using EffectGateTest = SpacesRootTest;

struct GateCase {
    const char* name;
    bool cancelled;
    double deadlineFromNow;  // seconds
    Authority initial;
    std::optional<Authority> current;  // nothing: the closure must not be called
    bool passes;
};

TEST_F(EffectGateTest, TestsCancellationTimeLeaseAndOneFreshAuthorityInThatOrder) {
    const Authority granted{4, 9, true};
    const GateCase cases[] = {
        {"all hold", false, 1, granted, granted, true},
        {"no deadline yet", false, std::numeric_limits<double>::infinity(), granted, granted, true},
        {"cancelled before anything else", true, 1, granted, std::nullopt, false},
        {"uptime equal to the deadline", false, 0, granted, std::nullopt, false},
        {"past the deadline", false, -1, granted, std::nullopt, false},
        {"initial lease not valid", false, 1, Authority{4, 9, false}, std::nullopt, false},
        {"current lease lost", false, 1, granted, Authority{4, 9, false}, false},
        {"input since", false, 1, granted, Authority{4, 10, true}, false},
        {"another generation", false, 1, granted, Authority{5, 9, true}, false},
    };
    clock().advance(100s);
    for (const auto& c : cases) {
        platform::CancellationToken token;
        if (c.cancelled) token.cancel();
        int reads = 0;
        const double deadline = clock().uptimeSeconds() + c.deadlineFromNow;
        const bool passed = EffectGate::passes(token, deadline, c.initial, [&] {
            ++reads;
            return c.current.value_or(granted);
        });
        EXPECT_EQ(passed, c.passes) << c.name;
        EXPECT_EQ(reads, c.current ? 1 : 0) << c.name;
    }
}

TEST_F(EffectGateTest, ALocalActionWithoutAuthorityNeverPasses) {
    const LocalSpaceAuthority local{3, 7};
    const Authority initial = LocalSpaceAuthority::authorityOf(local);
    EXPECT_EQ(initial, (Authority{3, 7, true}));
    EXPECT_EQ(LocalSpaceAuthority::authorityOf(std::nullopt), (Authority{0, 0, false}));
    const SessionActivity activity;
    EXPECT_TRUE(activity.allows(initial, [&] { return LocalSpaceAuthority::authorityOf(local); }, {}));
    EXPECT_FALSE(activity.allows(initial, [] { return LocalSpaceAuthority::authorityOf(std::nullopt); }, {}));
    EXPECT_FALSE(activity.allows(initial, [] { return LocalSpaceAuthority::authorityOf(LocalSpaceAuthority{3, 8}); }, {}));
}

TEST_F(EffectGateTest, AnOperationRunsAloneAndEndsOnEveryExit) {
    const auto run = NativeSpaceStorage::newRun();
    SessionActivity activity;
    EXPECT_EQ(activity.deadline, std::numeric_limits<double>::infinity());
    const double start = clock().uptimeSeconds();
    {
        SessionOperation operation(activity, run, SessionOperation::WriterLock::siblingsSettled, 8);
        EXPECT_TRUE(activity.running);
        EXPECT_EQ(activity.deadline, start + 8);
        // A second operation is refused while the first runs, and the writer
        // lock over all runs is held meanwhile.
        EXPECT_THROW(activity.refuseWhileRunning(NativeSpaceFailure::Case::unknown), NativeSpaceFailure);
        EXPECT_FALSE(newRunMayTakeWriterLock());
        operation.setBudget(30);
        EXPECT_EQ(activity.deadline, start + 30);
    }
    EXPECT_FALSE(activity.running);
    EXPECT_EQ(activity.deadline, start + 30);  // kept until the next operation sets its own
    EXPECT_TRUE(newRunMayTakeWriterLock());
    EXPECT_NO_THROW(activity.refuseWhileRunning(NativeSpaceFailure::Case::unknown));

    try {
        SessionOperation operation(activity, run, SessionOperation::WriterLock::notTaken, 10);
        EXPECT_TRUE(newRunMayTakeWriterLock());
        throw NativeSpaceFailure(NativeSpaceFailure::Case::cancelled);
    } catch (const NativeSpaceFailure&) {
    }
    EXPECT_FALSE(activity.running);

    // A lock that cannot be taken leaves the session as it was.
    SpaceWriterLock other;
    other.acquire(NativeSpaceStorage::newRun(), false);
    EXPECT_THROW(SessionOperation(activity, run, SessionOperation::WriterLock::siblingsMayOweRestorations, 10),
                 NativeSpaceFailure);
    EXPECT_FALSE(activity.running);
    EXPECT_EQ(activity.deadline, start + 10);
}

}  // namespace
