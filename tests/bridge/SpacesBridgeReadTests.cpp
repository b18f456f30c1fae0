#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/bridge/VTCurrentSpace.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "native/bridge/VTWindowIdentifier.h"
#include "platform/mac/Accessibility.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using sim::FaultEffect;
using sim::SimState;

namespace {

class SpacesBridgeReadTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        simulatedMac().transact([this](SimState& state) {
            desktops = SimScenario::spacesOf(state, 1);
            pid = SimScenario::addApp(state, "Editor");
            window = SimScenario::addWindow(state, pid, {desktops[0]});
            other = SimScenario::addWindow(state, pid, {desktops[0], desktops[1]});
            for (auto& candidate : state.windows) {
                if (candidate.number == window) candidate.tags = 0x8000000000000011ULL;
                if (candidate.number == other) candidate.tags = 0x22;
            }
            birth = state.app(pid)->birth;
        });
    }

    json identity(uint32_t number, json pidValue, json epoch) const {
        return json{{"windowID", number}, {"pid", std::move(pidValue)}, {"epoch", std::move(epoch)}};
    }
    json identities() const { return json::array({identity(window, pid, birth), identity(other, pid, birth)}); }
    void missing(const std::string& function) {
        simulatedMac().transact([&](SimState& state) { state.privateFunctions.missing.insert(function); });
        VTNativeSpaceBridge::reloadForTesting();
    }

    std::vector<uint64_t> desktops;
    int32_t pid = 0;
    uint64_t birth = 0;
    uint32_t window = 0;
    uint32_t other = 0;
};

TEST_F(SpacesBridgeReadTest, ReadsMembershipCurrentSpaceAndWindowNumbers) {
    EXPECT_TRUE(VTNativeSpaceBridge::available());
    EXPECT_EQ(VTNativeSpaceBridge::membership(other), (std::vector<uint64_t>{desktops[0], desktops[1]}));
    EXPECT_EQ(VTNativeSpaceBridge::currentSpace(1), desktops[0]);
    EXPECT_EQ(VTCurrentSpace(1), desktops[0]);
    EXPECT_EQ(VTNativeSpaceBridge::currentSpace(9), 0u) << "a display that is not there";
    const auto element = platform::AXUIElement::window(pid, birth, window);
    EXPECT_EQ(VTNativeSpaceBridge::windowIdentifier(element), window);
    EXPECT_EQ(VTWindowIdentifier(element), window);
    EXPECT_EQ(VTWindowIdentifier(platform::AXUIElement::window(pid, birth + 1, window)), 0u) << "another process's element";
    const auto managed = VTNativeSpaceBridge::managed();
    ASSERT_TRUE(managed);
    EXPECT_EQ((*managed)[0]["Spaces"].size(), desktops.size());
}

TEST_F(SpacesBridgeReadTest, AMissingFunctionDisablesOnlyWhatNeedsIt) {
    missing("SLSSpaceSetCompatID");
    EXPECT_FALSE(VTNativeSpaceBridge::available());
    EXPECT_EQ(VTNativeSpaceBridge::move(window, desktops[0], desktops[1], 5, [] { return true; }),
              (VTMoveResult{{"attempted", 0}, {"clean", 1}}));
    EXPECT_FALSE(VTNativeSpaceBridge::clearCompatibility(desktops[1], 5));
    EXPECT_TRUE(VTNativeSpaceBridge::membership(window)) << "membership needs only its own function";
    EXPECT_EQ(VTNativeSpaceBridge::compatibility(desktops[1]), 0);

    missing("SLSCopySpacesForWindows");
    EXPECT_FALSE(VTNativeSpaceBridge::membership(window));
    missing("SLSManagedDisplayGetCurrentSpace");
    EXPECT_EQ(VTNativeSpaceBridge::currentSpace(1), 0u);
    EXPECT_EQ(VTCurrentSpace(1), 0u);
    missing("_AXUIElementGetWindow");
    EXPECT_EQ(VTNativeSpaceBridge::windowIdentifier(platform::AXUIElement::window(pid, birth, window)), 0u);
    EXPECT_EQ(VTWindowIdentifier(platform::AXUIElement::window(pid, birth, window)), 0u);
}

TEST_F(SpacesBridgeReadTest, WithoutTheFrameworkEveryOperationAnswersNeutrally) {
    simulatedMac().transact([](SimState& state) { state.privateFunctions.frameworkPresent = false; });
    EXPECT_FALSE(VTNativeSpaceBridge::available());
    EXPECT_FALSE(VTNativeSpaceBridge::managed());
    EXPECT_FALSE(VTNativeSpaceBridge::membership(window));
    EXPECT_FALSE(VTNativeSpaceBridge::compatibility(desktops[0]));
    EXPECT_EQ(VTNativeSpaceBridge::currentSpace(1), 0u);
    EXPECT_EQ(VTCurrentSpace(1), 0u);
    EXPECT_FALSE(VTNativeSpaceBridge::stableWindowTags(identities()));
    EXPECT_EQ(VTNativeSpaceBridge::processEpoch(pid), birth) << "the process table needs no private function";
}

TEST_F(SpacesBridgeReadTest, TheLoadStepRunsOnceSoALaterLossIsNotSeen) {
    EXPECT_TRUE(VTNativeSpaceBridge::available());
    simulatedMac().transact([](SimState& state) { state.privateFunctions.missing.insert("SLSSpaceGetType"); });
    EXPECT_TRUE(VTNativeSpaceBridge::available());
}

TEST_F(SpacesBridgeReadTest, StableWindowTagsReadTwoEqualPasses) {
    const auto tags = VTNativeSpaceBridge::stableWindowTags(identities());
    ASSERT_TRUE(tags);
    EXPECT_EQ(*tags, (std::vector<VTWindowTag>{{window, pid, birth, 0x8000000000000011ULL, 0x8000000000000011ULL},
                                               {other, pid, birth, 0x22, 0x22}}));
}

TEST_F(SpacesBridgeReadTest, StableWindowTagsRefuseMalformedOrStaleIdentities) {
    json tooMany = json::array();
    for (uint32_t n = 1; n <= 513; ++n) tooMany.push_back(identity(n, pid, birth));
    const std::vector<std::pair<const char*, json>> cases = {
        {"empty", json::array()},
        {"513 identities", tooMany},
        {"repeated window", json::array({identity(window, pid, birth), identity(window, pid, birth)})},
        {"Boolean pid", json::array({identity(window, true, birth)})},
        {"pid above the signed range", json::array({identity(window, 2'147'483'648LL, birth)})},
        {"fractional window", json::array({json{{"windowID", window + 0.5}, {"pid", pid}, {"epoch", birth}}})},
        {"epoch of another birth", json::array({identity(window, pid, birth + 1)})},
        {"window of another pid", json::array({identity(window, pid + 1, birth)})},
        {"not a dictionary", json::array({7})},
    };
    for (const auto& [name, input] : cases) EXPECT_FALSE(VTNativeSpaceBridge::stableWindowTags(input)) << name;
}

TEST_F(SpacesBridgeReadTest, StableWindowTagsFailOnAChangedPassLayerOrOwner) {
    // The second pass sees another tag word.
    simulatedMac().transact([&](SimState& state) {
        SimScenario::addFault(state, "windowQuery", FaultEffect::returnValue,
                              json::array({{{"window", window}, {"tags", 1}}, {{"window", other}, {"tags", 0x22}}}), 1);
    });
    EXPECT_FALSE(VTNativeSpaceBridge::stableWindowTags(identities()));
    // A window above the normal layer.
    simulatedMac().transact([&](SimState& state) {
        for (auto& candidate : state.windows) {
            if (candidate.number == other) candidate.layer = 3;
        }
    });
    EXPECT_FALSE(VTNativeSpaceBridge::stableWindowTags(identities()));
    EXPECT_TRUE(VTNativeSpaceBridge::stableWindowTags(json::array({identity(window, pid, birth)})));
    // The owner's process comes back with another birth between the two owner reads.
    simulatedMac().transact([&](SimState& state) {
        SimScenario::addFault(state, "windowList", FaultEffect::mutate, json::array({{{"command", "rebirthProcess"}, {"pid", pid}}}), 1);
    });
    EXPECT_FALSE(VTNativeSpaceBridge::stableWindowTags(json::array({identity(window, pid, birth)})));
}

TEST_F(SpacesBridgeReadTest, ProcessEpochNeedsTwoAgreeingReadsOfALiveProcess) {
    EXPECT_EQ(VTNativeSpaceBridge::processEpoch(pid), birth);
    EXPECT_EQ(VTNativeSpaceBridge::processEpoch(0), 0u);
    EXPECT_EQ(VTNativeSpaceBridge::processEpoch(pid + 100), 0u) << "no such process";
    simulatedMac().transact([](SimState& state) {
        SimScenario::addFault(state, "processInfo", FaultEffect::returnValue, {{"status", "zombie"}});
    });
    EXPECT_EQ(VTNativeSpaceBridge::processEpoch(pid), 0u) << "a zombie";
    simulatedMac().transact([&](SimState& state) {
        SimScenario::addFault(state, "processInfo", FaultEffect::mutate, json::array({{{"command", "rebirthProcess"}, {"pid", pid}}}), 1);
    });
    EXPECT_EQ(VTNativeSpaceBridge::processEpoch(pid), 0u) << "the pid came back with another birth between the reads";
    EXPECT_NE(VTNativeSpaceBridge::processEpoch(pid), birth);
    EXPECT_NE(VTNativeSpaceBridge::processEpoch(::getpid()), 0u) << "real processes come from /proc";
}

TEST_F(SpacesBridgeReadTest, DockIdentitiesFindTheOneDock) {
    const auto state = simulatedMac().read();
    int32_t dock = 0;
    for (const auto& app : state.apps) {
        if (app.bundleIdentifier == "com.apple.dock") dock = app.pid;
    }
    EXPECT_EQ(VTNativeSpaceBridge::dockIdentities(), (std::vector<VTDockIdentity>{{dock, state.app(dock)->birth}}));

    simulatedMac().transact([](SimState& state) {
        sim::RunningApp second;
        second.bundleIdentifier = "com.apple.dock";
        second.name = "Dock";
        second.executablePath = "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock";
        state.addApp(second);
    });
    EXPECT_FALSE(VTNativeSpaceBridge::dockIdentities()) << "two Docks";

    simulatedMac().transact([](SimState& state) {
        std::vector<int32_t> docks;
        for (const auto& app : state.apps) {
            if (app.bundleIdentifier == "com.apple.dock") docks.push_back(app.pid);
        }
        for (int32_t pid : docks) state.endProcess(pid);
    });
    EXPECT_EQ(VTNativeSpaceBridge::dockIdentities(), std::vector<VTDockIdentity>{});
}

TEST_F(SpacesBridgeReadTest, ADockWhoseProcessChangesDuringTheChecksIsNotTrusted) {
    // Simulated processes are looked up in pid order: Finder's entry, the Dock's path, two reads for its
    // epoch, its user ids, its path again, two more epoch reads and its user ids again.
    simulatedMac().transact([&](SimState& state) {
        SimScenario::addFault(state, "processInfo", FaultEffect::returnValue, {{"executablePath", "/tmp/Dock"}}, 5);
    });
    EXPECT_FALSE(VTNativeSpaceBridge::dockIdentities()) << "the second path read differs";
    simulatedMac().transact([&](SimState& state) {
        SimScenario::addFault(state, "processInfo", FaultEffect::returnValue, {{"effectiveUid", ::getuid() + 1}}, 4);
    });
    EXPECT_FALSE(VTNativeSpaceBridge::dockIdentities()) << "another effective user";
    EXPECT_TRUE(VTNativeSpaceBridge::dockIdentities());
}

}  // namespace
