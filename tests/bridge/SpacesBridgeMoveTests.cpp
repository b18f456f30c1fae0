#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/types/PlatformException.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;
using sim::FaultEffect;
using sim::SimState;

namespace {

std::vector<std::string> keysOf(const VTMoveResult& result) {
    std::vector<std::string> keys;
    for (const auto& entry : result) keys.push_back(entry.first);
    return keys;
}

// Display 1 with desktops 1 and 2 (1 current) and a fullscreen Space; an app
// window on desktop 1, one on both desktops and one on no Space.
class SpacesBridgeMoveTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        simulatedMac().transact([this](SimState& state) {
            const auto desktops = SimScenario::spacesOf(state, 1);
            desktop1 = desktops[0];
            desktop2 = desktops[1];
            fullscreen = state.addSpace(1, sim::SpaceType::fullscreen);
            const int32_t pid = SimScenario::addApp(state, "Editor");
            window = SimScenario::addWindow(state, pid, {desktop1});
            everywhere = SimScenario::addWindow(state, pid, {desktop1, desktop2});
            nowhere = SimScenario::addWindow(state, pid, {desktop1});
            for (auto& candidate : state.windows) {
                if (candidate.number == nowhere) candidate.spaces.clear();
            }
        });
    }

    void useTagRoad(const char* initEncoding = "@32@0:8@16Q24", const char* performEncoding = "v16@0:8@16") {
        simulatedMac().transact([&](SimState& state) {
            state.privateFunctions.bridgedMoveClass = {{{"initWithWindows:spaceID:", initEncoding},
                                                        {"performWithWMBridgeDelegate", performEncoding}}};
        });
    }

    std::set<uint64_t> spacesOfWindow(uint32_t number) const { return simulatedMac().read().window(number)->spaces; }
    int32_t tagOf(uint64_t space) const {
        const auto state = simulatedMac().read();
        return state.displayOfSpace(space)->space(space)->compatID;
    }
    void tag(uint64_t space, int32_t value) {
        simulatedMac().transact([&](SimState& state) { state.setSpaceCompatID(space, value); });
    }

    uint64_t desktop1 = 0;
    uint64_t desktop2 = 0;
    uint64_t fullscreen = 0;
    uint32_t window = 0;
    uint32_t everywhere = 0;
    uint32_t nowhere = 0;
};

const std::function<bool()> kValid = [] { return true; };

TEST_F(SpacesBridgeMoveTest, RefusalsTouchNoSpaceOnEitherRoad) {
    const auto refused = VTMoveResult{{"attempted", 0}, {"clean", 1}};
    struct Case {
        const char* name;
        std::function<VTMoveResult()> move;
    };
    const std::vector<Case> cases = {
        {"source equals target", [&] { return VTNativeSpaceBridge::move(window, desktop1, desktop1, 5, kValid); }},
        {"token 0", [&] { return VTNativeSpaceBridge::move(window, desktop1, desktop2, 0, kValid); }},
        {"negative token", [&] { return VTNativeSpaceBridge::move(window, desktop1, desktop2, -3, kValid); }},
        {"validity false", [&] { return VTNativeSpaceBridge::move(window, desktop1, desktop2, 5, [] { return false; }); }},
        {"window on two Spaces", [&] { return VTNativeSpaceBridge::move(everywhere, desktop1, desktop2, 5, kValid); }},
        {"window on no Space", [&] { return VTNativeSpaceBridge::move(nowhere, desktop1, desktop2, 5, kValid); }},
        {"window not on the source", [&] { return VTNativeSpaceBridge::move(window, desktop2, desktop1, 5, kValid); }},
        {"fullscreen target", [&] { return VTNativeSpaceBridge::move(window, desktop1, fullscreen, 5, kValid); }},
        {"fullscreen source", [&] { return VTNativeSpaceBridge::move(window, fullscreen, desktop2, 5, kValid); }},
    };
    for (bool tagRoad : {false, true}) {
        if (tagRoad) useTagRoad();
        const SimState before = simulatedMac().read();
        for (const auto& c : cases) {
            EXPECT_EQ(c.move(), refused) << c.name << (tagRoad ? " (tag road)" : " (bridged road)");
            const SimState after = simulatedMac().read();
            EXPECT_EQ(after.displays, before.displays) << c.name;
            EXPECT_EQ(after.windows, before.windows) << c.name;
        }
    }
}

TEST_F(SpacesBridgeMoveTest, AForeignTagOnTheTargetRefusesTheMoveAndStays) {
    tag(desktop2, 41);
    EXPECT_EQ(VTNativeSpaceBridge::move(window, desktop1, desktop2, 5, kValid), (VTMoveResult{{"attempted", 0}, {"clean", 1}}));
    EXPECT_EQ(tagOf(desktop2), 41);
    EXPECT_EQ(spacesOfWindow(window), std::set<uint64_t>{desktop1});
}

TEST_F(SpacesBridgeMoveTest, TheBridgedRoadMovesTheWindowAndReportsFiveKeys) {
    const auto result = VTNativeSpaceBridge::move(window, desktop1, desktop2, 5, kValid);
    EXPECT_EQ(keysOf(result), (std::vector<std::string>{"attempted", "bridgeVersion", "clean", "moveError", "tagError"}));
    EXPECT_EQ(result, (VTMoveResult{{"attempted", 1}, {"clean", 1}, {"tagError", -1}, {"moveError", 0}, {"bridgeVersion", 3}}));
    EXPECT_EQ(spacesOfWindow(window), std::set<uint64_t>{desktop2});
    EXPECT_EQ(tagOf(desktop2), 0) << "the bridged road uses no tag";
}

TEST_F(SpacesBridgeMoveTest, TheTagRoadMovesTheWindowAndReportsEightKeys) {
    for (const auto& encodings : std::vector<std::pair<const char*, const char*>>{{"@32@0:8@16Q24", "v16@0:8@16"},
                                                                                  {"@40@0:8@16Q24", "v16@0:8"}}) {
        SCOPED_TRACE(std::string(encodings.first) + " " + encodings.second);
        useTagRoad(encodings.first, encodings.second);
        const uint64_t from = *spacesOfWindow(window).begin();
        const uint64_t to = from == desktop1 ? desktop2 : desktop1;
        const auto result = VTNativeSpaceBridge::move(window, from, to, 9, kValid);
        EXPECT_EQ(keysOf(result), (std::vector<std::string>{"attempted", "bridgeVersion", "clean", "cleanupObserved", "moveError",
                                                            "tagError", "tagObserved", "token"}));
        EXPECT_EQ(result, (VTMoveResult{{"attempted", 1}, {"clean", 1}, {"tagError", 0}, {"moveError", 0}, {"tagObserved", 9},
                                        {"cleanupObserved", 0}, {"token", 9}, {"bridgeVersion", 2}}));
        EXPECT_EQ(spacesOfWindow(window), std::set<uint64_t>{to});
        EXPECT_EQ(tagOf(to), 0) << "the tag lasts only for the move";
    }
}

TEST_F(SpacesBridgeMoveTest, WithoutTheMoveClassTheTagRoadIsTaken) {
    simulatedMac().transact([](SimState& state) { state.privateFunctions.bridgedMoveClass.reset(); });
    EXPECT_EQ(VTNativeSpaceBridge::move(window, desktop1, desktop2, 9, kValid).at("bridgeVersion"), 2);
}

TEST_F(SpacesBridgeMoveTest, ABridgedMoveWhoseValidityEndsBeforeItIsPerformedIsNotAttempted) {
    int calls = 0;
    // The first two checks (the move's own and the road's) pass; the one before performing fails.
    const auto result = VTNativeSpaceBridge::move(window, desktop1, desktop2, 5, [&] { return ++calls < 3; });
    EXPECT_EQ(result, (VTMoveResult{{"attempted", 0}, {"clean", 1}, {"tagError", -1}, {"moveError", 1000}, {"bridgeVersion", 3}}));
    EXPECT_EQ(spacesOfWindow(window), std::set<uint64_t>{desktop1});
}

TEST_F(SpacesBridgeMoveTest, APlatformExceptionOnTheBridgedRoadIsReportedNotThrown) {
    simulatedMac().transact([](SimState& state) {
        SimScenario::addFault(state, "bridgedMoveCreate", FaultEffect::fail, "exception");
        SimScenario::addFault(state, "bridgedMovePerform", FaultEffect::fail, "exception");
    });
    const auto created = VTNativeSpaceBridge::move(window, desktop1, desktop2, 5, kValid);
    EXPECT_EQ(created.at("attempted"), 0) << "raised while making the operation";
    EXPECT_EQ(created.at("moveError"), 1000);
    const auto performed = VTNativeSpaceBridge::move(window, desktop1, desktop2, 5, kValid);
    EXPECT_EQ(performed.at("attempted"), 1) << "raised by the performer: the request may have been sent";
    EXPECT_EQ(performed.at("moveError"), 1000);
    EXPECT_EQ(spacesOfWindow(window), std::set<uint64_t>{desktop1});
}

TEST_F(SpacesBridgeMoveTest, ATagThatReadsBackAsAnotherValueIsNotMovedAndIsLeftAlone) {
    useTagRoad();
    // Reads of the target's tag: the precondition's, the road's first, then the read-back after tagging,
    // before which another party re-tags the Space.
    simulatedMac().transact([&](SimState& state) {
        SimScenario::addFault(state, "spaceCompatID", FaultEffect::mutate,
                              nlohmann::json::array({{{"command", "setSpaceCompatID"}, {"space", desktop2}, {"compatID", 77}}}), 2);
    });
    const auto result = VTNativeSpaceBridge::move(window, desktop1, desktop2, 9, kValid);
    EXPECT_EQ(result, (VTMoveResult{{"attempted", 0}, {"clean", 0}, {"tagError", 0}, {"moveError", 1000}, {"tagObserved", 77},
                                    {"cleanupObserved", 77}, {"token", 9}, {"bridgeVersion", 2}}));
    EXPECT_EQ(tagOf(desktop2), 77);
    EXPECT_EQ(spacesOfWindow(window), std::set<uint64_t>{desktop1});
}

TEST_F(SpacesBridgeMoveTest, AForeignTagThatAppearsAfterThePreconditionRefusesTheTagRoad) {
    useTagRoad();
    // The precondition reads the target untagged; another party tags it before the road's own first read.
    simulatedMac().transact([&](SimState& state) {
        SimScenario::addFault(state, "spaceCompatID", FaultEffect::mutate,
                              nlohmann::json::array({{{"command", "setSpaceCompatID"}, {"space", desktop2}, {"compatID", 77}}}),
                              1);
    });
    const auto result = VTNativeSpaceBridge::move(window, desktop1, desktop2, 9, kValid);
    EXPECT_EQ(result, (VTMoveResult{{"attempted", 0},
                                    {"clean", 0},
                                    {"tagError", 1000},
                                    {"moveError", 1000},
                                    {"tagObserved", 77},
                                    {"cleanupObserved", 77},
                                    {"token", 9},
                                    {"bridgeVersion", 2}}));
    EXPECT_EQ(tagOf(desktop2), 77) << "the foreign tag was overwritten or cleared";
    EXPECT_EQ(spacesOfWindow(window), std::set<uint64_t>{desktop1});
}

TEST_F(SpacesBridgeMoveTest, AnExceptionDuringTheTaggedMovePassesOnAfterTheTagIsCleared) {
    useTagRoad();
    simulatedMac().transact([](SimState& state) {
        SimScenario::addFault(state, "setWindowListWorkspace", FaultEffect::fail, "exception");
    });
    EXPECT_THROW(VTNativeSpaceBridge::move(window, desktop1, desktop2, 9, kValid), platform::PlatformException);
    EXPECT_EQ(tagOf(desktop2), 0);
    EXPECT_EQ(spacesOfWindow(window), std::set<uint64_t>{desktop1});
}

TEST_F(SpacesBridgeMoveTest, ClearingACompatibilityTagRemovesOnlyThisMovesTag) {
    EXPECT_TRUE(VTNativeSpaceBridge::clearCompatibility(desktop2, 4)) << "nothing to clear";
    tag(desktop2, 4);
    EXPECT_FALSE(VTNativeSpaceBridge::clearCompatibility(desktop2, 6)) << "someone else's tag";
    EXPECT_EQ(tagOf(desktop2), 4);
    EXPECT_FALSE(VTNativeSpaceBridge::clearCompatibility(desktop2, 0));
    EXPECT_TRUE(VTNativeSpaceBridge::clearCompatibility(desktop2, 4));
    EXPECT_EQ(tagOf(desktop2), 0);
    tag(fullscreen, 4);
    EXPECT_FALSE(VTNativeSpaceBridge::clearCompatibility(fullscreen, 4)) << "only ordinary desktops";
    EXPECT_EQ(VTNativeSpaceBridge::compatibility(fullscreen), 4);
}

}  // namespace
