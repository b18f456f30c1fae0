#include <map>

#include <gtest/gtest.h>

#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "tests/app/capcut/CapCutMac.h"

namespace vantoro::testing {
namespace {

using Case = CapCutRefreshFailure::Case;

class CapCutDetectionTest : public CapCutMacTest {
protected:
    std::optional<CapCutFullscreenRefresh::Target> detected;
    std::optional<Case> detect(uint32_t display = 1) {
        return refreshFailureOf([&] { detected = CapCutFullscreenRefresh::detect(display); });
    }
};

TEST_F(CapCutDetectionTest, CapCutInFrontGivesItsWindowAsItIsNow) {
    ASSERT_EQ(detect(), std::nullopt);
    ASSERT_TRUE(detected);
    EXPECT_EQ(detected->identity(), (CapCutRefreshIdentity{pid_, simulatedMac().read().app(pid_)->birth, window_}));
    EXPECT_FALSE(detected->originalFullscreen());
    EXPECT_EQ(detected->originalFrame(), kFrame);
    EXPECT_EQ(detected->foregroundSelected(), true);
    EXPECT_TRUE(detected->identityAlive());
    EXPECT_TRUE(detected->selectedPresentation());
    EXPECT_TRUE(detected->presentationReady(false));
    const auto fields = detected->presentationFields();
    EXPECT_EQ(fields.at("capcutMain"), 1);
    EXPECT_EQ(fields.at("capcutMembershipCount"), 1);
    EXPECT_EQ(fields.at("capcutSpace"), static_cast<int64_t>(desktop_));
    EXPECT_EQ(fields.at("capcutOrdinary"), 1);
    EXPECT_EQ(fields.at("capcutAXFullscreen"), 0);

    enterFullScreenBefore();
    ASSERT_EQ(detect(), std::nullopt);
    ASSERT_TRUE(detected);
    EXPECT_TRUE(detected->originalFullscreen());
    EXPECT_EQ(detected->originalFrame(), kDisplay);
    EXPECT_TRUE(detected->presentationReady(true));
    EXPECT_FALSE(detected->ownerNavigatedAway());
}

// What the owner did to CapCut before the capture, and whether detection
// then gives no target (nothing thrown) or refuses.
struct DetectionCase {
    const char* name;
    // Commands; "PID", "WINDOW" stand for CapCut's, "OTHER" for another app,
    // "DESKTOP" for a second desktop of the display.
    nlohmann::json change;
    std::optional<Case> failure;
};

nlohmann::json bound(nlohmann::json commands, const std::map<std::string, nlohmann::json>& names) {
    for (auto& command : commands) {
        for (auto& [key, value] : command.items()) {
            if (value.is_string() && names.count(value.get<std::string>())) value = names.at(value.get<std::string>());
        }
    }
    return commands;
}

TEST_F(CapCutDetectionTest, OnlyCapCutInFrontWithAWindowOnScreenIsDetected) {
    const std::vector<DetectionCase> cases{
        {"minimized", R"([{"command":"setMinimized","window":"WINDOW","minimized":true}])"_json, std::nullopt},
        {"hidden", R"([{"command":"setHidden","pid":"PID","hidden":true}])"_json, std::nullopt},
        {"ordered out", R"([{"command":"setOrderedOut","window":"WINDOW","orderedOut":true}])"_json, std::nullopt},
        {"not in front", R"([{"command":"activateApp","pid":"OTHER"}])"_json, std::nullopt},
        {"on another desktop", R"([{"command":"setCurrentSpace","display":1,"space":"DESKTOP"}])"_json, std::nullopt},
        {"process start unknown", R"([{"command":"addFault","operation":"processInfo","effect":"fail","count":10}])"_json,
         Case::changed},
        {"no accessibility trust", R"([{"command":"setPermission","permission":"accessibility","granted":false}])"_json,
         Case::changed},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        simulatedMac().reset();
        addCapCutInFront();
        const uint64_t desktop =
            simulatedMac().transact([](sim::SimState& state) { return state.addSpace(1, sim::SpaceType::ordinary); });
        run(bound(row.change, {{"PID", pid_}, {"WINDOW", window_}, {"OTHER", otherApp()}, {"DESKTOP", desktop}}));
        detected.reset();
        EXPECT_EQ(detect(), row.failure);
        EXPECT_FALSE(detected);
    }
}

TEST_F(CapCutDetectionTest, CapCutFromAnotherPlaceIsNoCompatibilityApp) {
    for (const std::string path : {"/Users/owner/Applications/CapCut.app/Contents/MacOS/CapCut",
                                   "/Applications/../Applications/CapCut.app/Contents/MacOS/CapCut"}) {
        simulatedMac().transact([&](sim::SimState& state) {
            for (auto& app : state.apps) {
                if (app.pid == pid_) app.executablePath = path;
            }
        });
        EXPECT_EQ(detect(), std::nullopt) << path;
        EXPECT_FALSE(detected) << path;
        EXPECT_EQ(CapCutFullscreenRefresh::preflightIdentity(), std::nullopt) << path;
    }
}

TEST_F(CapCutDetectionTest, AWindowOnAnotherDisplayChangesTheDetection) {
    simulatedMac().transact([&](sim::SimState& state) {
        sim::Display external;
        const uint32_t display = state.addDisplay(external);
        const uint64_t space = state.display(display)->currentSpace;
        const platform::Rect bounds = state.display(display)->bounds;
        state.moveWindowToSpace(window_, space);
        state.moveWindow(window_, {bounds.x + 100, bounds.y + 100, 800, 600});
    });
    EXPECT_EQ(detect(1), Case::changed);
}

TEST_F(CapCutDetectionTest, TheOneRunningCompatibilityAppIsNamedOnAnySpace) {
    const uint64_t birth = simulatedMac().read().app(pid_)->birth;
    EXPECT_EQ(CapCutFullscreenRefresh::preflightIdentity(), (CapCutRefreshIdentity{pid_, birth, window_}));
    run({{"command", "activateApp"}, {"pid", otherApp()}});
    EXPECT_EQ(CapCutFullscreenRefresh::preflightIdentity(), (CapCutRefreshIdentity{pid_, birth, window_}));

    simulatedMac().transact([](sim::SimState& state) {
        sim::RunningApp blender;
        blender.bundleIdentifier = "org.blenderfoundation.blender";
        blender.name = "Blender";
        state.addApp(blender);
    });
    EXPECT_EQ(CapCutFullscreenRefresh::preflightIdentity(), (CapCutRefreshIdentity{pid_, birth, window_}))
        << "another compatibility app does not hide CapCut";
}

TEST_F(CapCutDetectionTest, AnotherCompatibilityAppInFrontIsNeverRefreshed) {
    const struct {
        const char* bundle;
        const char* executable;
    } apps[] = {
        {"com.blackmagic-design.DaVinciResolve", "/Applications/DaVinci Resolve.app/Contents/MacOS/Resolve"},
        {"com.adobe.PremierePro.24", "/Applications/Adobe Premiere Pro 2024.app/Contents/MacOS/Adobe Premiere Pro 2024"},
    };
    for (const auto& app : apps) {
        SCOPED_TRACE(app.bundle);
        simulatedMac().reset();
        simulatedMac().transact([&](sim::SimState& state) {
            state.permissions.accessibility = true;
            const int32_t pid = SimScenario::addKnownApp(state, app.bundle, "Editor", app.executable);
            state.activateApp(pid);
            SimScenario::addWindow(state, pid, {state.display(1)->currentSpace}, kFrame);
        });
        ASSERT_TRUE(NativeCapCutCanvasPlan::isCompatibilityApp(app.bundle, app.executable));
        detected.reset();
        EXPECT_EQ(detect(), std::nullopt);
        EXPECT_FALSE(detected);
        EXPECT_EQ(CapCutFullscreenRefresh::preflightIdentity(), std::nullopt);
    }
}

TEST_F(CapCutDetectionTest, AWindowOfAtLeast800By400PointsOnASpaceIsLarge) {
    const std::vector<std::pair<platform::Rect, int64_t>> cases{
        {{0, 0, 800, 400}, 1}, {{0, 0, 799, 400}, 0}, {{0, 0, 800, 399}, 0}, {{0, 0, 1400, 900}, 1}};
    for (const auto& [frame, count] : cases) {
        run({{"command", "moveWindow"}, {"window", window_}, {"frame", frame}});
        EXPECT_EQ(CapCutFullscreenRefresh::largeWindowCount(pid_), count) << frame.width << "x" << frame.height;
    }
    simulatedMac().transact([](sim::SimState& state) { state.privateFunctions.missing.insert("CGSCopySpacesForWindows"); });
    EXPECT_EQ(CapCutFullscreenRefresh::largeWindowCount(pid_), 0);
}

}  // namespace
}  // namespace vantoro::testing
