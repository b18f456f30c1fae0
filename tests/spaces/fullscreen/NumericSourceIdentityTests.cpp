#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/WindowServer.h"
#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using sim::FaultEffect;
using Source = NativeFullscreenCaptureSource;

namespace {

class NumericSourceIdentityTest : public FullscreenSourceTest {
protected:
    // The Spaces and every window's membership as the adapter reads them now.
    Snapshot snapshot() const {
        const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
        const auto raw = adapter.rawObservation({});
        return Snapshot{raw.spaces, raw.validated()};
    }
    json moveCommand(platform::Rect frame) const {
        return json::array({{{"command", "moveWindow"},
                             {"window", s.window},
                             {"frame", {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}}}}});
    }
};

TEST_F(NumericSourceIdentityTest, ARetainedSourceIsProvenByNumbersAlone) {
    const auto before = snapshot();
    fault("axAttribute", FaultEffect::fail, nullptr, 0, 100);
    fault("frontmostApplication", FaultEffect::fail, nullptr, 0, 100);
    EXPECT_EQ(Source::retainedNavigationIdentity(s.source(), before), (FrameBox{0, 0, 1512, 982}));
    EXPECT_TRUE(untouched("axAttribute")) << "no accessibility request";
    const auto rules = simulatedMac().transact([](sim::SimState& state) { return state.faults; });
    for (const auto& rule : rules) EXPECT_EQ(rule.count, 100u) << rule.operation;

    // Off screen too: the source's Space need not be shown.
    change([&](sim::SimState& state) { state.setCurrentSpace(1, s.desktop); });
    EXPECT_EQ(Source::retainedNavigationIdentity(s.source(), snapshot()), (FrameBox{0, 0, 1512, 982}));
}

TEST_F(NumericSourceIdentityTest, AnotherProcessJoiningTheSpaceIsAChange) {
    const int32_t other = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Other"); });
    openWindow(other, {s.space});
    const auto joined = snapshot();
    EXPECT_EQ(failureOf([&] { Source::retainedNavigationIdentity(s.source(), joined); }), changed);
    // A display-only cleanup refuses it too; a window of the source's own process it admits.
    EXPECT_EQ(failureOf([&] {
                  Source::numericSourceFrame(s.source(), joined, Source::FrameStability::stable,
                                             Source::SpaceSharing::ownProcess);
              }),
              changed);
}

TEST_F(NumericSourceIdentityTest, ADisplayOnlyCleanupAdmitsTheSourcesOwnWindows) {
    openWindow(s.player, {s.space});
    const auto shared = snapshot();
    EXPECT_EQ(failureOf([&] { Source::retainedNavigationIdentity(s.source(), shared); }), changed);
    EXPECT_EQ(Source::numericSourceFrame(s.source(), shared, Source::FrameStability::stable, Source::SpaceSharing::ownProcess),
              (FrameBox{0, 0, 1512, 982}));
}

TEST_F(NumericSourceIdentityTest, TheOneSecondDeadlineRunsOnThePlatformClock) {
    const auto before = snapshot();
    // Each membership read takes 0.5 s: the first sample's closing read ends at 1 s, so the second cannot start.
    change([](sim::SimState& state) { state.latency["spacesForWindows"] = 0.5; });
    EXPECT_EQ(failureOf([&] { Source::retainedNavigationIdentity(s.source(), before); }), unavailable);

    // At 0.4 s the second sample starts in time and its closing check finds the deadline passed.
    change([](sim::SimState& state) { state.latency["spacesForWindows"] = 0.4; });
    EXPECT_EQ(failureOf([&] { Source::retainedNavigationIdentity(s.source(), before); }), changed);
}

TEST_F(NumericSourceIdentityTest, TwoSamplesMustAgreeWhenAStableFrameIsAsked) {
    const auto before = snapshot();
    // The window grows by half a point between the two samples.
    fault("windowList", FaultEffect::mutate, moveCommand({0, 0, 1512, 982.5}), 1);
    EXPECT_EQ(failureOf([&] { Source::retainedNavigationIdentity(s.source(), before); }), changed);

    change([&](sim::SimState& state) { state.moveWindow(s.window, {0, 0, 1512, 982}); });
    fault("windowList", FaultEffect::mutate, moveCommand({0, 0, 1512, 982.5}), 1);
    EXPECT_EQ(Source::numericSourceFrame(s.source(), before, Source::FrameStability::any, Source::SpaceSharing::sourceAlone),
              (FrameBox{0, 0, 1512, 982.5}))
        << "the second sample's frame";
}

TEST_F(NumericSourceIdentityTest, RefusesWhatTheWindowServerContradicts) {
    const auto before = snapshot();
    const auto attempt = [&] { return failureOf([&] { Source::retainedNavigationIdentity(s.source(), before); }); };

    // Two rows of the window's number in the list.
    json rows = *platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    for (const auto& row : json(rows)) {
        if (row.value("kCGWindowNumber", 0u) == s.window) rows.push_back(row);
    }
    fault("windowList", FaultEffect::returnValue, rows);
    EXPECT_EQ(attempt(), changed);

    fault("windowList", FaultEffect::fail);
    EXPECT_EQ(attempt(), unavailable);
    fault("spacesForWindows", FaultEffect::fail);
    EXPECT_EQ(attempt(), unavailable);
    fault("managedDisplaySpaces", FaultEffect::fail);
    EXPECT_EQ(attempt(), unavailable);

    setSpaces(s.window, {s.space, s.desktop});
    EXPECT_EQ(attempt(), changed) << "a second live Space";
    setSpaces(s.window, {s.space});
    EXPECT_EQ(attempt(), std::nullopt);

    change([&](sim::SimState& state) { state.rebirthProcess(s.player); });
    EXPECT_EQ(attempt(), changed) << "another process under the pid";
}

TEST_F(NumericSourceIdentityTest, AnOrdinarySpaceIsNoFullscreenSource) {
    // The snapshot still calls the Space fullscreen; the window server's type says otherwise.
    const auto before = snapshot();
    json managed = *VTNativeSpaceBridge::managed();
    for (auto& display : managed) {
        for (auto& space : display["Spaces"]) {
            if (space["ManagedSpaceID"] == s.space) space["type"] = 0;
        }
    }
    fault("managedDisplaySpaces", FaultEffect::returnValue, managed, 0, 2);
    EXPECT_EQ(failureOf([&] { Source::retainedNavigationIdentity(s.source(), before); }), changed);
}

}  // namespace
