#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/types/AXError.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/mac/Workspace.h"
#include "platform/sim/Commands.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using Case = NativeSpaceFailure::Case;
namespace AXError = platform::AXError;

namespace {

class MissionControlAccessTest : public vantoro::testing::AdapterScenarioTest {
protected:
    void SetUp() override {
        AdapterScenarioTest::SetUp();
        VTNativeSpaceBridge::reloadForTesting();
    }

    bool shown() { return simulatedMac().read().missionControl.shown; }
    void overview(nlohmann::json fields) {
        fields["command"] = "missionControl";
        change([&](sim::SimState& state) { sim::Commands::run(state, fields); });
    }
    // Opens the overview and reports (owned, dispatches, virtual milliseconds spent).
    struct Opened {
        bool owned = false;
        int dispatches = 0;
        int64_t milliseconds = 0;
    };
    Opened open(std::function<bool()> valid = [] { return true; }) {
        Opened opened;
        const uint64_t start = clock().uptimeNanoseconds();
        opened.owned = vantoro::testing::runTask(adapter.openMissionControl(valid, [&] { ++opened.dispatches; }));
        opened.milliseconds = static_cast<int64_t>((clock().uptimeNanoseconds() - start) / 1'000'000);
        return opened;
    }
    NativeSpaceFailure openFailure() {
        return failureOf([&] { open(); });
    }

    NativeSpaceAdapter adapter{NativeSpacePolicy::ownerQualification, std::nullopt};
};

TEST_F(MissionControlAccessTest, OpensOnlyAnOverviewThatIsNotShown) {
    // Absent: dispatched, shown at once, owned.
    auto opened = open();
    EXPECT_TRUE(opened.owned);
    EXPECT_EQ(opened.dispatches, 1);
    EXPECT_TRUE(shown());
    ASSERT_TRUE(NativeSpaceAdapter::missionControl().has_value());

    // Already shown: not owned, nothing dispatched, and it stays shown.
    opened = open();
    EXPECT_FALSE(opened.owned);
    EXPECT_EQ(opened.dispatches, 0);
    EXPECT_TRUE(shown());

    // The owner closes it; closing what is not shown does nothing.
    vantoro::testing::runTask(adapter.closeMissionControlIfOwned([] { return true; }));
    EXPECT_FALSE(shown());
    vantoro::testing::runTask(adapter.closeMissionControlIfOwned([] { return true; }));
    EXPECT_FALSE(shown());
    EXPECT_FALSE(NativeSpaceAdapter::missionControl().has_value());
}

TEST_F(MissionControlAccessTest, WaitsAtMostTwentyProbesAfterTheOpen) {
    // Shown at the third probe after the open: two pauses.
    overview({{"revealAfterReads", 3}});
    auto opened = open();
    EXPECT_TRUE(opened.owned);
    EXPECT_EQ(opened.milliseconds, 200);
    vantoro::testing::runTask(adapter.closeMissionControlIfOwned([] { return true; }));

    // Never shown: twenty pauses, then stage 2 with code 0.
    overview({{"revealAfterReads", 0}, {"ignoresOpen", true}});
    const uint64_t start = clock().uptimeNanoseconds();
    EXPECT_EQ(openFailure(), NativeSpaceFailure::missionControlPreparation(2, 0));
    EXPECT_EQ((clock().uptimeNanoseconds() - start) / 1'000'000, 2000u);
}

TEST_F(MissionControlAccessTest, AnOverviewShownBeforeTheDispatchIsNotOwned) {
    // The first probe reads the Dock's children and one identifier; the
    // second probe finds the overview shown by someone else.
    fault("axAttribute", sim::FaultEffect::mutate, {{{"command", "missionControl"}, {"shown", true}}}, 2);
    const auto opened = open();
    EXPECT_FALSE(opened.owned);
    EXPECT_EQ(opened.dispatches, 0);
}

TEST_F(MissionControlAccessTest, ValidityAndTheOpenItself) {
    EXPECT_EQ(failureOf([&] { open([] { return false; }); }), Case::cancelled);
    EXPECT_FALSE(shown());

    // Validity lost after the first probe: a quiet false, nothing dispatched.
    int checks = 0;
    const auto opened = open([&] { return ++checks < 2; });
    EXPECT_FALSE(opened.owned);
    EXPECT_EQ(opened.dispatches, 0);
    EXPECT_FALSE(shown());

    // A refused open passes on unchanged.
    fault("workspaceOpenApplication", sim::FaultEffect::fail, -600);
    EXPECT_THROW(open(), platform::WorkspaceError);

    // A task cancelled while it waits gets the pause's own error.
    overview({{"revealAfterReads", 5}});
    platform::CancellationToken token;
    int validChecks = 0;
    const auto cancelDuringTheWait = [&] {
        // Queued work runs once the task suspends in its first pause.
        if (++validChecks == 3) QMetaObject::invokeMethod(qApp, [token] { token.cancel(); }, Qt::QueuedConnection);
        return true;
    };
    EXPECT_THROW(vantoro::testing::runTask(adapter.openMissionControl(cancelDuringTheWait, {}, token)),
                 platform::CancellationError);
}

TEST_F(MissionControlAccessTest, TheDockMustBeOneVerifiedProcess) {
    startSecondDock();
    EXPECT_EQ(failureOf([] { NativeSpaceAdapter::missionControl(); }), NativeSpaceFailure::missionControlPreparation(1, 0));

    const int32_t dock = dockPid();
    const uint64_t epoch = VTNativeSpaceBridge::processEpoch(dock);
    ASSERT_NE(epoch, 0u);
    EXPECT_EQ(NativeSpaceAdapter::verifiedDockPID({dock, epoch}), dock);
    for (const VTDockIdentity& record : {VTDockIdentity{dock, epoch + 1}, VTDockIdentity{dock, 0}, VTDockIdentity{0, epoch},
                                         VTDockIdentity{-4, epoch}}) {
        EXPECT_EQ(failureOf([&] { NativeSpaceAdapter::verifiedDockPID(record); }),
                  NativeSpaceFailure::missionControlPreparation(1, -1));
    }
}

TEST_F(MissionControlAccessTest, ReadsTheDockTreeAndMapsItsFailuresByStage) {
    const int32_t dock = dockPid();
    // A child whose identifier is unsupported is skipped, not an error.
    answerNode(dock, "", "AXChildren", AXError::success, {{{"node", "dock.list"}}, {{"node", "mc"}}, {{"node", "x"}}});
    answerNode(dock, "x", "AXIdentifier", AXError::attributeUnsupported);
    answerNode(dock, "mc", "AXIdentifier", AXError::success, "mc");
    EXPECT_TRUE(NativeSpaceAdapter::missionControl().has_value());

    struct Row {
        const char* name;
        int32_t status;
        nlohmann::json value;
        NativeSpaceFailure direct;
        int32_t stageTwoCode;
    };
    const Row rows[] = {
        {"two mc children", AXError::success, "mc", NativeSpaceFailure(Case::ambiguous), -2},
        {"identifier not text", AXError::success, 7, NativeSpaceFailure(Case::unsupported), -1},
        {"identifier without value", AXError::success, nullptr, NativeSpaceFailure(Case::unsupported), -1},
        {"identifier read fails", AXError::cannotComplete, nullptr, NativeSpaceFailure::ax("AXIdentifier", AXError::cannotComplete),
         AXError::cannotComplete},
    };
    for (const auto& row : rows) {
        answerNode(dock, "x", "AXIdentifier", row.status, row.value);
        EXPECT_EQ(failureOf([] { NativeSpaceAdapter::missionControl(); }), row.direct) << row.name;
        EXPECT_EQ(failureOf([] { NativeSpaceAdapter::preparation(2, [] { return NativeSpaceAdapter::missionControl(); }); }),
                  NativeSpaceFailure::missionControlPreparation(2, row.stageTwoCode))
            << row.name;
    }

    // The children read itself, and an inner stage that wins over the outer one.
    answerNode(dock, "", "AXChildren", AXError::failure);
    EXPECT_EQ(failureOf([] { NativeSpaceAdapter::missionControl(); }), NativeSpaceFailure::ax("AXChildren", AXError::failure));
    EXPECT_EQ(failureOf([] {
                  NativeSpaceAdapter::preparation(5, [] {
                      return NativeSpaceAdapter::preparation(3, [] { return NativeSpaceAdapter::missionControl(); });
                  });
              }),
              NativeSpaceFailure::missionControlPreparation(3, AXError::failure));
}

TEST_F(MissionControlAccessTest, EffectsMustBeAllowedBeforeAnyRead) {
    NativeSpaceAdapter observer{NativeSpacePolicy::disabled, std::nullopt};
    EXPECT_EQ(failureOf([&] { vantoro::testing::runTask(observer.openMissionControl([] { return true; })); }), Case::disabled);
    EXPECT_FALSE(shown());
}

}  // namespace
