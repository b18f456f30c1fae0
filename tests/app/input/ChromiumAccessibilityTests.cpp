#include <chrono>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <QThreadPool>

#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/input/ChromiumAccessibility.h"
#include "platform/types/AXError.h"
#include "platform/sim/InterfaceTree.h"
#include "platform/sim/SimState.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

using vantoro::input::ChromiumAccessibility;
using vantoro::sim::SimState;
namespace AXError = vantoro::platform::AXError;

namespace {

using Result = std::tuple<int32_t, int32_t, int32_t>;

class ChromiumAccessibilityTest : public vantoro::testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        switcher.setResultHandler(
            [this](int32_t pid, int32_t primary, int32_t fallback) { results.emplace_back(pid, primary, fallback); });
        simulatedMac().transact([](SimState& state) { state.permissions.accessibility = true; });
    }

    // An app whose application element accepts the given Boolean attributes, all off.
    int32_t addApp(const std::string& bundle, const std::vector<std::string>& attributes, const std::string& executable = "") {
        return simulatedMac().transact([&](SimState& state) {
            const int32_t pid = vantoro::testing::SimScenario::addKnownApp(state, bundle, "App", executable);
            auto& record = vantoro::sim::InterfaceTree::record(state, pid);
            for (const auto& attribute : attributes) record.appAttributes[attribute] = false;
            return pid;
        });
    }
    bool attribute(int32_t pid, const std::string& name) {
        const auto state = simulatedMac().read();
        return state.appAccessibility(pid)->appAttributes.at(name);
    }
    // The next write after the primary one fails.
    void refuseFallback() {
        simulatedMac().transact([](SimState& state) {
            vantoro::testing::SimScenario::addFault(state, "axSetAttribute", vantoro::sim::FaultEffect::fail, AXError::failure,
                                                    1);
        });
    }

    ChromiumAccessibility switcher;
    std::vector<Result> results;
};

TEST_F(ChromiumAccessibilityTest, AChromiumAppIsSwitchedOnForTheSessionAndBackOffAfterIt) {
    const int32_t chrome = addApp("com.google.Chrome", {"AXManualAccessibility"});
    switcher.enableInBackground(chrome);
    switcher.enableInBackground(chrome);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(attribute(chrome, "AXManualAccessibility"));
    EXPECT_EQ(results, (std::vector<Result>{{chrome, 0, 0}})) << "the second request finds it switched";
    switcher.restore();
    EXPECT_FALSE(attribute(chrome, "AXManualAccessibility"));
    EXPECT_TRUE(switcher.enabledProcesses().empty());
}

TEST_F(ChromiumAccessibilityTest, AnAppAlreadyOnIsReportedAndLeftOn) {
    const int32_t app = addApp("com.example.Electron", {"AXManualAccessibility"});
    simulatedMac().transact(
        [&](SimState& state) { vantoro::sim::InterfaceTree::record(state, app).appAttributes["AXManualAccessibility"] = true; });
    switcher.enable(app);
    switcher.restore();
    EXPECT_EQ(results, (std::vector<Result>{{app, 0, 1}}));
    EXPECT_TRUE(attribute(app, "AXManualAccessibility"));
}

TEST_F(ChromiumAccessibilityTest, TheFallbackIsUsedAndARefusalWaitsFiveSeconds) {
    const int32_t electron = addApp("com.example.Electron", {"AXEnhancedUserInterface"});
    refuseFallback();
    switcher.enable(electron);
    switcher.enable(electron);
    clock().advance(std::chrono::seconds(5));
    switcher.enable(electron);
    EXPECT_EQ(results, (std::vector<Result>{{electron, AXError::attributeUnsupported, AXError::failure},
                                            {electron, AXError::attributeUnsupported, 0}}));
    EXPECT_TRUE(attribute(electron, "AXEnhancedUserInterface"));
    EXPECT_EQ(switcher.enhancedProcesses(), std::set<int32_t>{electron});
    switcher.restore();
    EXPECT_FALSE(attribute(electron, "AXEnhancedUserInterface"));
}

TEST_F(ChromiumAccessibilityTest, ACompatibilityAppGetsNoFallback) {
    const int32_t resolve = addApp("com.blackmagic-design.DaVinciResolve", {"AXEnhancedUserInterface"},
                                   "/Applications/DaVinci Resolve.app/Contents/MacOS/Resolve");
    switcher.enable(resolve);
    EXPECT_EQ(results, (std::vector<Result>{{resolve, AXError::attributeUnsupported, 0}}));
    EXPECT_FALSE(attribute(resolve, "AXEnhancedUserInterface"));
}

TEST_F(ChromiumAccessibilityTest, WithVoiceOverOnRestoreChangesNothingButForgets) {
    const int32_t chrome = addApp("com.google.Chrome", {"AXManualAccessibility"});
    switcher.enable(chrome);
    simulatedMac().transact([](SimState& state) { state.voiceOver = true; });
    switcher.restore();
    EXPECT_TRUE(attribute(chrome, "AXManualAccessibility"));
    EXPECT_TRUE(switcher.enabledProcesses().empty());
}

TEST_F(ChromiumAccessibilityTest, ThisProcessAndImpossiblePidsAreLeftAlone) {
    for (const int32_t pid : {0, -4, static_cast<int32_t>(getpid())}) switcher.enable(pid);
    simulatedMac().transact([](SimState& state) { state.permissions.accessibility = false; });
    switcher.enable(addApp("com.google.Chrome", {"AXManualAccessibility"}));
    EXPECT_TRUE(results.empty());
}

TEST(NativeCapCutCanvasPlanTest, CompatibilityAppsRunFromTheApplicationsFolder) {
    using vantoro::NativeCapCutCanvasPlan::isCompatibilityApp;
    struct Case {
        std::optional<std::string> bundle;
        std::optional<std::string> executable;
        bool expected;
    };
    const std::vector<Case> cases{
        {"com.lemon.lvoverseas", "/Applications/CapCut.app/Contents/MacOS/CapCut", true},
        {"com.lemon.lvoverseas", "/Applications/Other.app/Contents/MacOS/CapCut", false},
        {"com.lemon.lvoverseas", std::nullopt, false},
        {"com.adobe.Photoshop", "/Applications/Adobe Photoshop 2025/Adobe Photoshop 2025.app/Contents/MacOS/Adobe Photoshop",
         true},
        {"com.adobe.PremierePro.25", "/Applications/Premiere.app/Contents/MacOS/Premiere", true},
        {"com.adobe.Photoshop", "/Users/me/Applications/Photoshop.app/Contents/MacOS/Photoshop", false},
        {"com.adobe.Photoshop", "/Applications/../tmp/Photoshop.app/Contents/MacOS/Photoshop", false},
        {"com.adobe.Photoshop", "/Applications/Photoshop", false},
        {"com.google.Chrome", "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome", false},
        {std::nullopt, "/Applications/CapCut.app/Contents/MacOS/CapCut", false},
    };
    for (const auto& appCase : cases) {
        EXPECT_EQ(isCompatibilityApp(appCase.bundle, appCase.executable), appCase.expected)
            << appCase.bundle.value_or("(none)") << " at " << appCase.executable.value_or("(none)");
    }
}

}  // namespace
