#include <unistd.h>

#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using sim::FaultEffect;
using Source = NativeFullscreenCaptureSource;

namespace {

class FullscreenSourceResolutionTest : public FullscreenSourceTest {};

TEST_F(FullscreenSourceResolutionTest, AFullscreenSpaceInFrontResolvesToItsWindow) {
    EXPECT_EQ(Source::captureBeforeAdapt(1), std::optional(s.source()));
}

TEST_F(FullscreenSourceResolutionTest, AnOrdinaryDesktopResolvesToNothingWithoutAskingTheApp) {
    change([&](sim::SimState& state) { state.setCurrentSpace(1, s.desktop); });
    fault("axAttribute", FaultEffect::fail, nullptr, 0, 100);
    fault("frontmostApplication", FaultEffect::fail, nullptr, 0, 100);
    EXPECT_EQ(Source::captureBeforeAdapt(1), std::nullopt);
    EXPECT_TRUE(untouched("axAttribute"));
    EXPECT_TRUE(untouched("frontmostApplication"));
    const auto rules = simulatedMac().transact([](sim::SimState& state) { return state.faults; });
    for (const auto& rule : rules) EXPECT_EQ(rule.count, 100u) << rule.operation;
}

TEST_F(FullscreenSourceResolutionTest, AProcessRebornUnderTheSamePidNoLongerMatchesItsSource) {
    const auto source = *Source::captureBeforeAdapt(1);
    change([&](sim::SimState& state) { state.rebirthProcess(s.player); });
    const auto failure = failureOf([&] { Source::exactRead(source); });
    ASSERT_EQ(failure, changed);
    EXPECT_STREQ(NativeFullscreenSourceFailure(*failure).what(),
                 "The original fullscreen app or desktop changed. Remote video has not started.");
}

TEST_F(FullscreenSourceResolutionTest, TheRouteMustReadTwiceAlikeWithAListedCurrentSpace) {
    // A desktop added between the two route readings.
    fault("managedDisplaySpaces", FaultEffect::mutate, json::array({{{"command", "addSpace"}, {"display", 1}}}), 1);
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable);

    fault("currentSpace", FaultEffect::returnValue, 0, 0, 2);
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "current Space 0";

    fault("currentSpace", FaultEffect::returnValue, 987654, 0, 2);
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "an unlisted current Space";
}

TEST_F(FullscreenSourceResolutionTest, TheForegroundMustBeAnotherTrustedProcess) {
    // Each answer twice: the resolution first asks whether a notice is in front.
    fault("frontmostApplication", FaultEffect::returnValue, {{"pid", static_cast<int32_t>(::getpid())}}, 0, 2);
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "this process in front";

    fault("frontmostApplication", FaultEffect::fail, nullptr, 0, 2);
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "nothing in front";

    fault("axIsProcessTrusted", FaultEffect::fail);
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "not trusted";

    fault("processInfo", FaultEffect::fail);
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), changed) << "no start time";
    ASSERT_FALSE(untouched("processInfo"));

    const int32_t other = simulatedMac().transact([](sim::SimState& state) {
        const int32_t pid = SimScenario::addApp(state, "Other");
        state.activateApp(pid);
        return pid;
    });
    openWindow(other, {s.desktop});
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "the front app has no window on the Space";
}

TEST_F(FullscreenSourceResolutionTest, TheLoginWindowInFrontIsNoSource) {
    change([](sim::SimState& state) { state.screenLocked = true; });
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "the login window without a process";
    simulatedMac().transact([](sim::SimState& state) {
        return SimScenario::addFrontApp(state, "com.apple.loginwindow", "loginwindow",
                                        "/System/Library/CoreServices/loginwindow.app/Contents/MacOS/loginwindow");
    });
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "the login window's process owns no candidate";
    change([](sim::SimState& state) { state.screenLocked = false; });
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "it is still in front";
    change([&](sim::SimState& state) { state.activateApp(s.player); });
    EXPECT_EQ(Source::captureBeforeAdapt(1), std::optional(s.source()));
}

TEST_F(FullscreenSourceResolutionTest, ExactlyOneCandidateMayBeBound) {
    const uint32_t second = openWindow(s.player, {s.space}, {0, 0, 1512, 982});
    change([&](sim::SimState& state) {
        for (auto& window : state.windows) {
            if (window.number == second) window.fullscreen = true;
        }
    });
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "two candidates";

    answer(s.player, 0, "AXWindows", json::array());
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable) << "no accessibility windows";
}

TEST_F(FullscreenSourceResolutionTest, AWindowOffLayerZeroOrOnTwoSpacesIsNoCandidate) {
    change([&](sim::SimState& state) {
        for (auto& window : state.windows) {
            if (window.number == s.window) window.layer = 3;
        }
    });
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable);
    change([&](sim::SimState& state) {
        for (auto& window : state.windows) {
            if (window.number == s.window) window.layer = 0;
        }
    });
    setSpaces(s.window, {s.space, s.desktop});
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable);
}

TEST_F(FullscreenSourceResolutionTest, TheScanDeadlineEndsTheResolutionEvenAfterACandidate) {
    // A minimized window listed after the source; the first window-number read takes past the 3 s.
    const uint32_t later = openWindow(s.player, {s.desktop});
    change([&](sim::SimState& state) {
        state.setMinimized(later, true);
        state.latency["axElementWindow"] = 3.1;
    });
    answer(s.player, 0, "AXWindows", json::array({s.window, later}));
    const double before = clock().uptimeSeconds();
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable);
    EXPECT_LT(clock().uptimeSeconds() - before, 10.0) << "virtual time only";
}

}  // namespace
