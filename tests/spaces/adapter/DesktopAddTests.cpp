#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/adapter/MissionControlNumericReport.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/types/AXError.h"
#include "platform/mac/Workspace.h"
#include "tests/spaces/DockOverviewTest.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using Case = NativeSpaceFailure::Case;

namespace {

const std::function<bool()> kValid = [] { return true; };

class DesktopAddTest : public DockOverviewTest {
protected:
    std::vector<sim::Space> spacesOf(uint32_t display) { return simulatedMac().read().display(display)->spaces; }

    std::optional<NativeSpaceFailure> tryPrepare(uint32_t display = 1, std::function<bool()> valid = kValid) {
        try {
            runTask(adapter().prepareAdd(display, std::move(valid)));
        } catch (const NativeSpaceFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    // The one "mc-preflight-" receipt, decoded after checking that it holds numbers only.
    MissionControlNumericReport preflightReport() {
        const std::string text = onlyReceipt("mc-preflight-");
        const json decoded = json::parse(text);
        expectNumbersOnly(decoded);
        return MissionControlNumericReport::fromJson(decoded);
    }

    void SetUp() override {
        DockOverviewTest::SetUp();
        adapter_ = std::make_unique<NativeSpaceAdapter>(NativeSpacePolicy::ownerQualification, run());
    }
    // Built once the run directory exists.
    NativeSpaceAdapter& adapter() { return *adapter_; }

private:
    std::unique_ptr<NativeSpaceAdapter> adapter_;
};

TEST_F(DesktopAddTest, AddingADesktopMakesExactlyOneNewOrdinarySpaceOnThatDisplay) {
    const uint32_t external = simulatedMac().transact([](sim::SimState& state) { return state.addDisplay(sim::Display{}); });
    for (const uint32_t display : {1u, external}) {
        const auto before = spacesOf(display);
        const auto other = spacesOf(display == 1 ? external : 1);
        ASSERT_TRUE(runTask(adapter().openMissionControl(kValid)));
        const size_t pressed = presses().size();

        const uint64_t start = clock().uptimeNanoseconds();
        const NativeSpaceAddSelection selection = runTask(adapter().prepareAdd(display, kValid));
        EXPECT_DOUBLE_EQ(elapsedSince(start), 0.1) << "two equal reads, one pause";
        EXPECT_EQ(presses().size(), pressed) << "preparing presses nothing";
        adapter().pressAdd(selection, kValid);

        const auto after = spacesOf(display);
        ASSERT_EQ(after.size(), before.size() + 1) << display;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
        EXPECT_EQ(after.back().type, sim::SpaceType::ordinary);
        EXPECT_EQ(spacesOf(display == 1 ? external : 1), other) << "the other display keeps its Spaces";
        EXPECT_EQ(presses().back(), "mc.spaces.add/" + std::to_string(display));

        runTask(adapter().closeMissionControlIfOwned(kValid));
        EXPECT_FALSE(overviewShown());
    }
    EXPECT_TRUE(receipts("mc-preflight-").empty());
}

TEST_F(DesktopAddTest, ElementsWithoutAnIdentifierOnTheWayAreSkipped) {
    showOverview();
    const uint64_t firstSpace = spacesOf(1).front().id;
    nodeAnswer("mc.spaces.list/1", "AXIdentifier", platform::AXError::attributeUnsupported);
    nodeAnswer("mc.display/1", "AXChildren", 0, json::array({json{{"node", "mc.space/" + std::to_string(firstSpace)}},
                                                             json{{"node", "mc.spaces/1"}}}));
    EXPECT_EQ(tryPrepare(), std::nullopt);
}

TEST_F(DesktopAddTest, AButtonDrawnAnewOnEveryReadIsNeverPressed) {
    showOverview();
    overview([](sim::MissionControl& mc) { mc.volatileNodes = {"mc.spaces.add"}; });
    const auto before = spacesOf(1);
    const uint64_t start = clock().uptimeNanoseconds();

    EXPECT_EQ(tryPrepare(), NativeSpaceFailure(Case::missionControlUnavailable));
    EXPECT_NEAR(elapsedSince(start), 1.9, 1e-9) << "20 reads, 19 pauses";
    EXPECT_EQ(spacesOf(1), before);
    EXPECT_TRUE(presses().empty());

    const auto report = preflightReport();
    EXPECT_EQ(report.dockCount, 1);
    EXPECT_FALSE(report.truncated);
    const auto add = std::find_if(report.nodes.begin(), report.nodes.end(),
                                  [](const MissionControlNumericNode& node) { return node.identifier == 4; });
    EXPECT_NE(add, report.nodes.end()) << "the overview was shown while it failed";
}

TEST_F(DesktopAddTest, AnOverviewThatNeverShowsGivesUpAfterTwentyReads) {
    const uint64_t start = clock().uptimeNanoseconds();
    EXPECT_EQ(tryPrepare(), NativeSpaceFailure(Case::missionControlUnavailable));
    EXPECT_NEAR(elapsedSince(start), 1.9, 1e-9);
    const auto report = preflightReport();
    for (const auto& node : report.nodes) EXPECT_NE(node.identifier, 1) << "no overview in the report";
}

TEST_F(DesktopAddTest, AnOverviewStillOnItsWayIsWaitedFor) {
    // The open answers at once; the overview shows only after three more reads of the Dock.
    overview([](sim::MissionControl& mc) { mc.revealAfterReads = 3; });
    runTask(platform::Workspace::openApplication("/System/Applications/Mission Control.app", {.activates = false}));
    ASSERT_FALSE(overviewShown());
    const uint64_t start = clock().uptimeNanoseconds();
    EXPECT_EQ(tryPrepare(), std::nullopt);
    EXPECT_GT(elapsedSince(start), 0.15);
    EXPECT_LT(elapsedSince(start), 0.55);
    EXPECT_TRUE(presses().empty());
}

struct StageCase {
    const char* name;
    std::function<void(DesktopAddTest&)> arrange;
    int64_t stage;
    int32_t code;
};
// Cases print as their name in test listings.
inline void PrintTo(const StageCase& row, std::ostream* out) { *out << row.name; }

class DesktopAddStageTest : public DesktopAddTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(DesktopAddStageTest, FailsAtItsStageWithItsCodeAndLeavesAReport) {
    showOverview();
    GetParam().arrange(*this);
    EXPECT_EQ(tryPrepare(), NativeSpaceFailure::missionControlPreparation(GetParam().stage, GetParam().code));
    EXPECT_TRUE(presses().empty());
    preflightReport();
}

json node(const std::string& name) { return json{{"node", name}}; }

INSTANTIATE_TEST_SUITE_P(
    Stages, DesktopAddStageTest,
    ::testing::Values(
        StageCase{"NoDock", [](DesktopAddTest& t) { t.quitDock(); }, 1, 0},
        StageCase{"TwoDocks", [](DesktopAddTest& t) { t.startSecondDock(); }, 1, 0},
        StageCase{"DockChildrenUnreadable", [](DesktopAddTest& t) { t.nodeAnswer("", "AXChildren", -25204); }, 2, -25204},
        StageCase{"TwoOverviews", [](DesktopAddTest& t) { t.nodeAnswer("", "AXChildren", 0, json::array({node("mc"), node("mc")})); },
                  2, -2},
        StageCase{"OverviewIdentifierNotText", [](DesktopAddTest& t) { t.nodeAnswer("mc", "AXIdentifier", 0, 5); }, 2, -1},
        StageCase{"DisplayIdText", [](DesktopAddTest& t) { t.nodeAnswer("mc.display/1", "AXDisplayID", 0, "1"); }, 3, -1},
        StageCase{"DisplayIdMissing", [](DesktopAddTest& t) { t.nodeAnswer("mc.display/1", "AXDisplayID", -25212); }, 3, -25212},
        StageCase{"DisplayGroupsUnreadable", [](DesktopAddTest& t) { t.nodeAnswer("mc", "AXChildren", -25200); }, 3, -25200},
        StageCase{"TwoGroupsForTheDisplay",
                  [](DesktopAddTest& t) {
                      t.nodeAnswer("mc", "AXChildren", 0, json::array({node("mc.display/1"), node("mc.display/1")}));
                  },
                  4, -2},
        StageCase{"SpacesIdentifierUnreadable", [](DesktopAddTest& t) { t.nodeAnswer("mc.spaces/1", "AXIdentifier", -25204); }, 5,
                  -25204},
        StageCase{"TwoSpacesGroups",
                  [](DesktopAddTest& t) {
                      t.nodeAnswer("mc.display/1", "AXChildren", 0, json::array({node("mc.spaces/1"), node("mc.spaces/1")}));
                  },
                  5, -2},
        StageCase{"TwoAddButtons",
                  [](DesktopAddTest& t) {
                      t.nodeAnswer("mc.spaces/1", "AXChildren", 0,
                                   json::array({node("mc.spaces.list/1"), node("mc.spaces.add/1"), node("mc.spaces.add/1")}));
                  },
                  6, -2},
        StageCase{"AddIsNoButton", [](DesktopAddTest& t) { t.nodeAnswer("mc.spaces.add/1", "AXRole", 0, "AXGroup"); }, 6, -1},
        StageCase{"AddRoleUnsupported",
                  [](DesktopAddTest& t) { t.nodeAnswer("mc.spaces.add/1", "AXRole", platform::AXError::attributeUnsupported); }, 6,
                  -25205},
        StageCase{"AddCannotBePressed",
                  [](DesktopAddTest& t) { t.nodeAnswer("mc.spaces.add/1", "AXActionNames", 0, json::array({"AXShowMenu"})); }, 6,
                  -1},
        StageCase{"AddActionsUnreadable", [](DesktopAddTest& t) { t.nodeAnswer("mc.spaces.add/1", "AXActionNames", -25204); }, 6,
                  -25204}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

TEST_F(DesktopAddTest, ADisplayIdThatOnlyTruncatesOrWrapsToTheDisplayIsNotThatDisplay) {
    showOverview();
    for (const double id : {1.5, -4294967295.0}) {
        nodeAnswer("mc.display/1", "AXDisplayID", 0, id);
        EXPECT_EQ(tryPrepare(), NativeSpaceFailure(Case::missionControlUnavailable)) << id;
    }
}

TEST_F(DesktopAddTest, AnEndedCallerGetsCancelledAndNoReport) {
    showOverview();
    int calls = 0;
    EXPECT_EQ(tryPrepare(1, [&] { return ++calls < 3; }), NativeSpaceFailure(Case::cancelled));
    EXPECT_TRUE(receipts("mc-preflight-").empty());

    platform::CancellationToken token;
    auto preparation = adapter().prepareAdd(1, kValid, token);
    token.cancel();
    EXPECT_THROW(runTask(std::move(preparation)), platform::CancellationError) << "a cancelled pause ends it as it is";
    EXPECT_TRUE(receipts("mc-preflight-").empty());
}

TEST_F(DesktopAddTest, TheGateComesFirstAndAReportFollowsWhenItCan) {
    showOverview();
    NativeSpaceAdapter disabled(NativeSpacePolicy::disabled, run());
    try {
        runTask(disabled.prepareAdd(1, kValid));
        ADD_FAILURE() << "prepared while disabled";
    } catch (const NativeSpaceFailure& failure) {
        EXPECT_EQ(failure, NativeSpaceFailure(Case::disabled));
    }
    EXPECT_EQ(preflightReport().dockCount, 1);

    std::filesystem::remove(receipts("mc-preflight-").front());
    change([](sim::SimState& state) { state.permissions.accessibility = false; });
    EXPECT_EQ(tryPrepare(), NativeSpaceFailure(Case::unsupported));
    EXPECT_TRUE(receipts("mc-preflight-").empty()) << "without trust the report cannot be taken";
}

TEST_F(DesktopAddTest, APressThatReportsAnErrorLeavesTheAddUnknown) {
    showOverview();
    const auto selection = runTask(adapter().prepareAdd(1, kValid));
    fault("axPerformAction", sim::FaultEffect::fail, platform::AXError::cannotComplete);
    EXPECT_EQ(failureOf([&] { adapter().pressAdd(selection, kValid); }), NativeSpaceFailure(Case::unknown));

    // A button that is gone by the time of the press is no better.
    overview([](sim::MissionControl& mc) { mc.shown = false; });
    EXPECT_EQ(failureOf([&] { adapter().pressAdd(selection, kValid); }), NativeSpaceFailure(Case::unknown));
}

TEST_F(DesktopAddTest, NoPressWhileTheCallerNoLongerHolds) {
    showOverview();
    const auto before = spacesOf(1);
    const auto selection = runTask(adapter().prepareAdd(1, kValid));
    EXPECT_EQ(failureOf([&] { adapter().pressAdd(selection, [] { return false; }); }), NativeSpaceFailure(Case::cancelled));
    platform::CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(failureOf([&] { adapter().pressAdd(selection, kValid, cancelled); }), NativeSpaceFailure(Case::cancelled));
    change([](sim::SimState& state) { state.permissions.accessibility = false; });
    EXPECT_EQ(failureOf([&] { adapter().pressAdd(selection, kValid); }), NativeSpaceFailure(Case::unsupported));
    EXPECT_EQ(spacesOf(1), before);
    EXPECT_TRUE(presses().empty());
}

}  // namespace
