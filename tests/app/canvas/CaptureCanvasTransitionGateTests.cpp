#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/canvas/CaptureCanvasTransitionGate.h"

using namespace vantoro;
using Gate = CaptureCanvasTransitionGate;
using Intent = CaptureCanvasIntent;

namespace {

Intent readable(int64_t width = 1920, int64_t height = 1080) {
    return Intent{Intent::Mode::readable, width, height, 1, 501, 1'700'000'000'000'000, 9, 0, 0, 3};
}

Intent compatible(int64_t minimumWidth, int64_t minimumHeight) {
    Intent intent = readable();
    intent.mode = Intent::Mode::compatible;
    intent.minimumWidth = minimumWidth;
    intent.minimumHeight = minimumHeight;
    return intent;
}

// The gate after a canvas was applied at `appliedAt`, with `activeKey` in effect.
Gate calmGate(double appliedAt) {
    Gate gate;
    gate.noteApplied(appliedAt);
    return gate;
}

// Which of the observations at `times` released the intent (by index).
std::vector<size_t> releases(Gate& gate, const Intent& intent, const std::vector<double>& times,
                             const std::string& activeKey = "active") {
    std::vector<size_t> released;
    for (size_t index = 0; index < times.size(); ++index) {
        if (gate.observe(intent, activeKey, times[index])) released.push_back(index);
    }
    return released;
}

}  // namespace

TEST(CaptureCanvasIntentTest, PolicyKeyAndModeRawValues) {
    EXPECT_EQ(compatible(1400, 800).policyKey(), "1:1920:1080:1:1400:800");
    EXPECT_EQ(readable(2532, 1170).policyKey(), "0:2532:1170:1:0:0");
    EXPECT_EQ(Intent::modeOf(0), Intent::Mode::readable);
    EXPECT_EQ(Intent::modeOf(1), Intent::Mode::compatible);
    EXPECT_EQ(Intent::modeOf(2), std::nullopt);
    EXPECT_EQ(Intent::modeOf(-1), std::nullopt);
}

TEST(CaptureCanvasTransitionGateTest, ReleasesARepeatedWishOnlyWhenCalm) {
    struct Case {
        const char* name;
        Intent intent;
        double appliedAt;
        std::vector<double> times;
        std::vector<size_t> released;
    };
    const Case cases[] = {
        // The third sample comes only 1.0 s after the first; the fourth, 1.5 s after, is released.
        {"readable needs 1.5 s since first seen", readable(), 0, {3, 3.5, 4, 4.5}, {3}},
        {"compatible on its third sample", compatible(1400, 800), 0, {2, 2.1, 2.2}, {2}},
        {"compatible waits 2 s after the last change", compatible(1400, 800), 1, {2, 2.1, 2.2, 2.9, 3.0}, {4}},
        {"two samples are never enough", compatible(1400, 800), 0, {5, 9}, {}},
    };
    for (const auto& c : cases) {
        Gate gate = calmGate(c.appliedAt);
        EXPECT_EQ(releases(gate, c.intent, c.times), c.released) << c.name;
        EXPECT_EQ(gate.inFlight, !c.released.empty()) << c.name;
    }
}

TEST(CaptureCanvasTransitionGateTest, InFlightHeldOrClocklessObservationsChangeNothing) {
    Gate gate = calmGate(0);
    ASSERT_TRUE(gate.observe(compatible(1400, 800), "active", 5) == std::nullopt);
    for (auto prepare : {+[](Gate& g) { g.inFlight = true; }, +[](Gate& g) { g.held = true; }, +[](Gate&) {}}) {
        Gate blocked = gate;
        prepare(blocked);
        const double now = blocked.inFlight || blocked.held ? 6.0 : std::numeric_limits<double>::quiet_NaN();
        const Gate before = blocked;
        EXPECT_EQ(blocked.observe(readable(2532, 1170), "active", now), std::nullopt);
        EXPECT_EQ(blocked, before);
    }
}

TEST(CaptureCanvasTransitionGateTest, ActiveCanvasClearsTheCandidate) {
    Gate gate = calmGate(0);
    const Intent wanted = readable(2532, 1170);
    gate.observe(wanted, "active", 5);
    gate.observe(wanted, "active", 5.5);
    EXPECT_EQ(gate.count, 2);
    EXPECT_EQ(gate.observe(wanted, wanted.policyKey(), 6), std::nullopt);
    EXPECT_EQ(gate.candidate, std::nullopt);
    EXPECT_EQ(gate.count, 0);
    EXPECT_EQ(gate.observe(readable(1280, 720), wanted.policyKey(), 6.5), std::nullopt);
    EXPECT_EQ(gate.count, 1) << "the next different wish counts from 1";
    EXPECT_EQ(gate.candidateSince, 6.5);
}

TEST(CaptureCanvasTransitionGateTest, CompatibleMinimumsOnlyGrowWithinAnEpisode) {
    Gate gate = calmGate(0);
    gate.observe(compatible(1400, 800), "active", 5);
    gate.observe(compatible(1300, 900), "active", 5.1);
    EXPECT_EQ(std::tie(gate.floorWidth, gate.floorHeight), std::make_tuple(1400, 900));
    EXPECT_EQ(gate.candidate->policyKey(), "1:1920:1080:1:1400:900");
    EXPECT_EQ(gate.count, 1) << "the grown minimum is another candidate";
    gate.observe(compatible(1200, 700), "active", 5.2);
    gate.observe(compatible(1200, 700), "active", 5.3);
    EXPECT_EQ(gate.count, 3);
    EXPECT_EQ(gate.candidate->policyKey(), "1:1920:1080:1:1400:900") << "smaller readings count as the same wish";

    Intent otherWindow = compatible(1200, 700);
    otherWindow.window = 10;
    gate.inFlight = false;
    gate.observe(otherWindow, "active", 6);
    EXPECT_EQ(std::tie(gate.floorWidth, gate.floorHeight), std::make_tuple(1200, 700)) << "a new episode starts afresh";
}

TEST(CaptureCanvasTransitionGateTest, TwoTransitionsPerEpisodeThenHeld) {
    Gate gate = calmGate(0);
    const Intent first = compatible(1400, 800);
    ASSERT_EQ(releases(gate, first, {3, 3.1, 3.2}), std::vector<size_t>{2});
    EXPECT_EQ(gate.attempts, 1);
    EXPECT_EQ(releases(gate, first, {3.3}), std::vector<size_t>{}) << "in flight";
    gate.noteApplied(3.5);
    EXPECT_EQ(gate.candidate, std::nullopt);
    EXPECT_EQ(gate.lastChange, 3.5);

    const Intent second = compatible(1600, 900);  // the same episode: same window and canvas
    ASSERT_EQ(releases(gate, second, {6, 6.1, 6.2}, first.policyKey()), std::vector<size_t>{2});
    EXPECT_EQ(gate.attempts, 2);
    gate.noteApplied(6.5);

    const Intent third = compatible(1800, 1000);
    EXPECT_EQ(releases(gate, third, {9, 9.1, 9.2}, second.policyKey()), std::vector<size_t>{});
    EXPECT_TRUE(gate.held) << "the third wish of the episode holds the gate";

    Intent otherWindow = third;
    otherWindow.window = 10;
    EXPECT_EQ(releases(gate, otherWindow, {12, 12.1, 12.2, 12.3}), std::vector<size_t>{}) << "a new episode is not released";
    gate.reset();
    EXPECT_EQ(gate, Gate{});
    EXPECT_EQ(releases(gate, otherWindow, {12, 12.1, 12.2}), std::vector<size_t>{2});
}

TEST(CaptureCanvasTransitionGateTest, FailedTransitionHoldsTheGate) {
    Gate gate = calmGate(0);
    ASSERT_EQ(releases(gate, compatible(1400, 800), {3, 3.1, 3.2}), std::vector<size_t>{2});
    gate.noteFailed();
    EXPECT_FALSE(gate.inFlight);
    EXPECT_TRUE(gate.held);
    EXPECT_EQ(releases(gate, readable(1280, 720), {10, 11, 12, 13}), std::vector<size_t>{});
}
