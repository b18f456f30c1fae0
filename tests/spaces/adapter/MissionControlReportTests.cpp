#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/adapter/MissionControlNumericReport.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/types/AXError.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/DockOverviewTest.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using Case = NativeSpaceFailure::Case;
using Node = MissionControlNumericNode;

namespace {

constexpr int32_t kNoValue = platform::AXError::noValue;
constexpr int32_t kCannotComplete = platform::AXError::cannotComplete;

class MissionControlReportTest : public DockOverviewTest {
protected:
    MissionControlNumericReport report() {
        const auto taken = adapter.missionControlNumericReport();
        expectNumbersOnly(json::parse(platform::JsonWriter::write(taken.toJson())));
        return taken;
    }
    std::string space(size_t index) { return "mc.space/" + std::to_string(simulatedMac().read().display(1)->spaces.at(index).id); }

    NativeSpaceAdapter adapter{NativeSpacePolicy::disabled, std::nullopt};
};

Node numericNode(int64_t depth, int64_t identifier, int64_t role, int32_t identifierError = 0) {
    Node n;
    n.depth = depth;
    n.identifier = identifier;
    n.role = role;
    n.identifierError = identifierError;
    n.displayError = kNoValue;
    return n;
}

TEST_F(MissionControlReportTest, TheShownOverviewAsNumbersDownToTheSpaceButtons) {
    showOverview();
    // Children of the add button and of a Space button are never walked.
    nodeAnswer("mc.spaces.add/1", "AXChildren", 0, json::array({json{{"node", "mc.display/1"}}}));
    nodeAnswer(space(0), "AXChildren", 0, json::array({json{{"node", "mc"}}}));

    Node display = numericNode(1, 2, 1);
    display.displayType = 1;
    display.displayError = 0;
    display.displayID = 1;
    const Node spaceButton = numericNode(4, 0, 2, kNoValue);
    const std::vector<Node> expected{numericNode(0, 0, 3, kNoValue),
                                     numericNode(0, 1, 1),
                                     display,
                                     numericNode(2, 3, 1),
                                     numericNode(3, 5, 3),
                                     spaceButton,
                                     spaceButton,
                                     spaceButton,
                                     spaceButton,
                                     numericNode(3, 4, 2)};
    MissionControlNumericReport shown;
    shown.dockCount = 1;
    shown.nodes = expected;
    EXPECT_EQ(report(), shown);

    const std::string text = platform::JsonWriter::write(report().toJson());
    EXPECT_EQ(text.find("Desktop"), std::string::npos);
    EXPECT_EQ(text.rfind(R"({"format":1,"dockCount":1,"nodes":[{"depth":0,"identifier":0,"role":3,)", 0), 0u) << text;

    overview([](sim::MissionControl& mc) { mc.shown = false; });
    MissionControlNumericReport closed;
    closed.dockCount = 1;
    closed.nodes = {numericNode(0, 0, 3, kNoValue)};
    EXPECT_EQ(report(), closed);
}

TEST_F(MissionControlReportTest, WithoutExactlyOneDockOnlyTheCountIsReported) {
    showOverview();
    startSecondDock();
    EXPECT_EQ(report(), MissionControlNumericReport{}) << "two Docks answer no Dock at all";
    quitDock();
    quitDock();
    EXPECT_EQ(report(), MissionControlNumericReport{});
    EXPECT_EQ(platform::JsonWriter::write(report().toJson()),
              R"({"format":1,"dockCount":0,"nodes":[],"truncated":false,"childrenError":0})");
}

TEST_F(MissionControlReportTest, WithoutTrustNothingIsRead) {
    showOverview();
    change([](sim::SimState& state) { state.permissions.accessibility = false; });
    fault("axAttribute", sim::FaultEffect::fail);
    EXPECT_EQ(failureOf([&] { adapter.missionControlNumericReport(); }), NativeSpaceFailure(Case::unsupported));
    EXPECT_TRUE(simulatedMac().read().hasFault("axAttribute")) << "no attribute was read";
}

struct DisplayIdCase {
    const char* name;
    int32_t status;
    json value;
    int64_t displayType;
    std::optional<uint32_t> displayID;
};
// Cases print as their name in test listings.
inline void PrintTo(const DisplayIdCase& row, std::ostream* out) { *out << row.name; }

class DisplayIdReportTest : public MissionControlReportTest, public ::testing::WithParamInterface<DisplayIdCase> {};

TEST_P(DisplayIdReportTest, RecordsTheKindOfValueAndOnlyAnIdADisplayCanHave) {
    showOverview();
    const auto& c = GetParam();
    nodeAnswer("mc.display/1", "AXDisplayID", c.status, c.value);
    const auto taken = report();
    ASSERT_GE(taken.nodes.size(), 3u);
    const Node& display = taken.nodes[2];
    EXPECT_EQ(display.identifier, 2);
    EXPECT_EQ(display.displayType, c.displayType);
    EXPECT_EQ(display.displayError, c.status);
    EXPECT_EQ(display.displayID, c.displayID);
    const std::string text = platform::JsonWriter::write(display.toJson());
    EXPECT_EQ(text.find("displayID") != std::string::npos, c.displayID.has_value()) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Values, DisplayIdReportTest,
    ::testing::Values(DisplayIdCase{"Fraction", 0, 2.5, 1, std::nullopt}, DisplayIdCase{"Zero", 0, 0, 1, std::nullopt},
                      DisplayIdCase{"Negative", 0, -3, 1, std::nullopt},
                      DisplayIdCase{"Largest", 0, 4294967295.0, 1, 4294967295u},
                      DisplayIdCase{"TooLarge", 0, 4294967296.0, 1, std::nullopt},
                      DisplayIdCase{"Boolean", 0, true, 2, std::nullopt}, DisplayIdCase{"Text", 0, "1", 3, std::nullopt},
                      DisplayIdCase{"Point", 0, json{{"x", 1}, {"y", 2}}, 4, std::nullopt},
                      DisplayIdCase{"NoValue", 0, nullptr, 0, std::nullopt},
                      DisplayIdCase{"Unreadable", kCannotComplete, nullptr, 0, std::nullopt}),
    [](const ::testing::TestParamInfo<DisplayIdCase>& info) { return std::string(info.param.name); });

TEST_F(MissionControlReportTest, TheFirstChildrenFailureIsKeptAndTheWalkGoesOn) {
    const uint32_t external = simulatedMac().transact([](sim::SimState& state) { return state.addDisplay(sim::Display{}); });
    showOverview();
    nodeAnswer("mc.display/1", "AXChildren", 0, "not a list");
    nodeAnswer("mc.display/" + std::to_string(external), "AXChildren", platform::AXError::failure);
    const auto taken = report();
    EXPECT_EQ(taken.childrenError, -1);
    EXPECT_FALSE(taken.truncated);
    std::vector<std::optional<uint32_t>> displays;
    for (const auto& n : taken.nodes) {
        if (n.identifier == 2) displays.push_back(n.displayID);
    }
    EXPECT_EQ(displays, (std::vector<std::optional<uint32_t>>{1u, external}));
}

TEST_F(MissionControlReportTest, AWalkPastItsDeadlineStopsAndMarksWhatItSkipped) {
    showOverview();
    // Each answer takes 45 ms: the 14th read ends past 0.6 s, and nothing is asked after it.
    dockResponseSeconds(0.045);
    const uint64_t start = clock().uptimeNanoseconds();
    const auto taken = report();
    EXPECT_LE(elapsedSince(start), 0.6 + 0.05);
    EXPECT_TRUE(taken.truncated);
    ASSERT_EQ(taken.nodes.size(), 5u);
    EXPECT_EQ(taken.nodes[4].identifier, 5) << "the Spaces list was the last element reached";
    EXPECT_EQ(taken.nodes[4].roleError, kCannotComplete);
    EXPECT_EQ(taken.childrenError, kCannotComplete) << "its children were not asked for";
}

TEST_F(MissionControlReportTest, EveryReadWaitsAtMostFiftyMilliseconds) {
    showOverview();
    dockResponseSeconds(0.1);
    const uint64_t start = clock().uptimeNanoseconds();
    const auto taken = report();
    EXPECT_NEAR(elapsedSince(start), 0.05, 1e-9);
    EXPECT_TRUE(taken.nodes.empty());
    EXPECT_EQ(taken.childrenError, kCannotComplete);
    EXPECT_FALSE(taken.truncated);
}

TEST_F(MissionControlReportTest, DepthAndNodeCountAreBounded) {
    showOverview();
    nodeAnswer(space(0), "AXIdentifier", 0, "mc.spaces");
    auto deep = report();
    EXPECT_TRUE(deep.truncated);
    EXPECT_EQ(deep.nodes.size(), 10u) << "the element below depth 4 is not walked";
    for (const auto& n : deep.nodes) EXPECT_LE(n.depth, 4);

    change([](sim::SimState& state) {
        for (int i = 0; i < 130; ++i) state.addSpace(1, sim::SpaceType::ordinary);
    });
    const auto large = report();
    EXPECT_TRUE(large.truncated);
    EXPECT_EQ(large.nodes.size(), 128u);
}

}  // namespace
