#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/input/InputController.h"
#include "platform/machine/PostedEvent.h"
#include "platform/sim/SimState.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/VantoroTest.h"

using vantoro::input::InputController;
using vantoro::sim::PostedEvent;
using vantoro::sim::SimState;

namespace {

std::vector<nlohmann::json> readLines(const std::string& name) {
    std::ifstream file(vantoro::testing::testSourceDir() + "/app/input/fixtures/" + name);
    EXPECT_TRUE(file.is_open()) << name;
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// The fields a reader of the log compares; the sequence and the marker are
// checked on their own.
bool sameEvent(PostedEvent posted, PostedEvent expected) {
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
    if (!near(posted.x, expected.x) || !near(posted.y, expected.y) || !near(posted.magnification, expected.magnification)) {
        return false;
    }
    posted.x = expected.x;
    posted.y = expected.y;
    posted.magnification = expected.magnification;
    posted.sequence = expected.sequence = 0;
    posted.userData = expected.userData = 0;
    // Which app was in front is the machine's, not the replayed session's.
    posted.pid = expected.pid = 0;
    return posted == expected;
}

class InputSessionReplayTest : public vantoro::testing::VantoroTest {};

// A viewer session of moves, clicks, a drag, key chords, text beyond the
// Basic Multilingual Plane, wheel and trackpad scrolls and a pinch, with
// malformed messages among them, replayed through the real event path: the
// HID log must hold exactly the expected events, each with the marker.
TEST_F(InputSessionReplayTest, ReplayedViewerMessagesPostExactlyTheExpectedEvents) {
    simulatedMac().transact([](SimState& state) { state.permissions.accessibility = true; });
    InputController controller;
    for (const auto& message : readLines("viewer-session.jsonl")) controller.apply(message);

    const auto expected = readLines("viewer-session-expected.jsonl");
    const auto log = simulatedMac().read().hid.log;
    ASSERT_EQ(log.size(), expected.size());
    for (size_t index = 0; index < log.size(); ++index) {
        EXPECT_EQ(log[index].userData, InputController::kMarker) << "event " << index;
        EXPECT_TRUE(sameEvent(log[index], expected[index].get<PostedEvent>()))
            << "event " << index << ": posted " << nlohmann::json(log[index]).dump() << ", expected " << expected[index].dump();
    }
    EXPECT_FALSE(controller.pinchOpen());
    EXPECT_TRUE(controller.heldKeys().empty());
    EXPECT_TRUE(controller.heldButtons().empty());
}

TEST_F(InputSessionReplayTest, WithoutAccessibilityTrustNothingReachesTheMachine) {
    InputController controller;
    for (const auto& message : readLines("viewer-session.jsonl")) controller.apply(message);
    EXPECT_TRUE(simulatedMac().read().hid.log.empty());
    EXPECT_TRUE(controller.heldKeys().empty());
}

}  // namespace
