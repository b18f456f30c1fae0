#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using sim::FaultEffect;
using Source = NativeFullscreenCaptureSource;

namespace {

class FullscreenNoticeTest : public FullscreenSourceTest {};

TEST_F(FullscreenNoticeTest, TheSourceBehindANoticeIsTheSameSource) {
    const int32_t presenter = presentNotice();
    const auto notice = Source::noticeIdentity();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->pid, presenter);
    EXPECT_EQ(notice->executable, NativeCanonicalTransientForeground::kExecutable);

    EXPECT_EQ(Source::captureBeforeAdapt(1), std::optional(s.source()));
    const auto presentation = Source::currentNoticePresentation(1);
    EXPECT_EQ(presentation.source, s.source());
    EXPECT_EQ(presentation.sample.notice, *notice);
    EXPECT_EQ(presentation.sample.census, (std::set<Window>{s.source().window}));
}

TEST_F(FullscreenNoticeTest, ANoticeReplacedBetweenTheSamplesIsAChange) {
    presentNotice();
    // The second sample starts with the first notice gone and another one in front.
    fault("runningApplication", FaultEffect::mutate,
          json::array({{{"command", "addApp"},
                        {"bundleIdentifier", NativeCanonicalTransientForeground::kBundle},
                        {"name", "UserNotificationCenter"},
                        {"executablePath", NativeCanonicalTransientForeground::kExecutable},
                        {"frontmost", true}}}),
          4);
    EXPECT_EQ(failureOf([] { Source::currentNoticePresentation(1); }), changed);
}

TEST_F(FullscreenNoticeTest, ThePresentersIdentifierWithAnotherExecutableIsAnOrdinaryApp) {
    presentNotice("/Applications/UserNotificationCenter.app/Contents/MacOS/UserNotificationCenter");
    EXPECT_FALSE(Source::noticeIdentity());
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), unavailable);
}

TEST_F(FullscreenNoticeTest, APresenterWhoseIdentityCannotBeReadIsAChange) {
    const int32_t presenter = presentNotice();
    // Its process entry disappears: no start time, so no notice identity.
    fault("processInfo", FaultEffect::fail, nullptr, 0, 4);
    EXPECT_EQ(failureOf([] { Source::captureBeforeAdapt(1); }), changed);
    EXPECT_NE(presenter, 0);
}

TEST_F(FullscreenNoticeTest, AWindowArrivingOnTheSpaceBetweenTheSamplesIsAChange) {
    presentNotice();
    const int32_t other = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Other"); });
    // The first sample reads the on-screen list once; the window opens before the second sample's.
    fault("onScreenWindowList", FaultEffect::mutate,
          json::array({{{"command", "addWindow"},
                        {"ownerPid", other},
                        {"spaces", json::array({s.space})},
                        {"frame", {{"x", 10}, {"y", 10}, {"width", 300}, {"height", 200}}}}}),
          2);
    EXPECT_EQ(failureOf([] { Source::currentNoticePresentation(1); }), changed);
}

TEST_F(FullscreenNoticeTest, OnlyWindowsOnTheDisplayAreCounted) {
    presentNotice();
    const int32_t other = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Other"); });
    const uint32_t outside = openWindow(other, {s.space}, {2000, 0, 300, 200});
    const auto sample = Source::noticeSample(1, clock().uptimeSeconds() + 3);
    EXPECT_EQ(sample.census, (std::set<Window>{s.source().window}));

    change([&](sim::SimState& state) { state.moveWindow(outside, {1500, 900, 300, 200}); });
    const auto overlapping = Source::noticeSample(1, clock().uptimeSeconds() + 3);
    EXPECT_EQ(overlapping.census.size(), 2u);
    // Two candidates, one of them not in full screen: still the one source.
    EXPECT_EQ(Source::currentNoticePresentation(1).source, s.source());
}

TEST_F(FullscreenNoticeTest, ASampleNeedsTrustTimeAndAFullscreenSpace) {
    EXPECT_EQ(failureOf([&] { Source::noticeSample(1, clock().uptimeSeconds() + 3); }), unavailable) << "no notice in front";
    presentNotice();
    EXPECT_EQ(failureOf([&] { Source::noticeSample(1, clock().uptimeSeconds()); }), unavailable) << "deadline reached";
    platform::CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(failureOf([&] { Source::noticeSample(1, clock().uptimeSeconds() + 3, cancelled); }), unavailable);

    change([&](sim::SimState& state) { state.setCurrentSpace(1, s.desktop); });
    EXPECT_EQ(failureOf([&] { Source::noticeSample(1, clock().uptimeSeconds() + 3); }), changed) << "an ordinary desktop";

    change([&](sim::SimState& state) {
        state.setCurrentSpace(1, s.space);
        state.latency["runningApplication"] = 1.6;
    });
    EXPECT_EQ(failureOf([&] { Source::noticeSample(1, clock().uptimeSeconds() + 3); }), changed)
        << "a deadline found passed only at the end";
}

}  // namespace
