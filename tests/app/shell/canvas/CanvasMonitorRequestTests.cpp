#include "native/App/shell/canvas/CanvasMonitorRequest.h"

#include <string>

#include <gtest/gtest.h>

#include "native/App/canvas/CaptureCanvasTransitionGate.h"
#include "native/App/shell/canvas/StartedCanvasKey.h"

namespace vantoro::shell {
namespace {

using nlohmann::json;

// The monitor's wish for a readable window while the capture streams the
// canvas the viewer asked for: offered on every tick, well past the gate's
// settle and calm times, with every release applied as the restarted
// capture's start applies it, it never asks for the canvas in force again.
// A start retried at scale 2 streams at 2 while the viewer's request keeps 1.
TEST(CanvasMonitorRequestTest, TheCanvasInForceIsNeverAskedForAgain) {
    struct Row {
        const char* name;
        int64_t requested;
        int64_t started;
    };
    const Row rows[] = {{"asked 1, started 1", 1, 1}, {"asked 2, started 2", 2, 2}, {"asked 1, retried at 2", 1, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const json resolved{{"virtual", true}, {"scale", row.requested}, {"width", 1170}, {"height", 2532}};
        const json started{{"virtual", true}, {"scale", row.started}, {"width", 1170}, {"height", 2532}};
        CaptureViewportRequests viewport;
        viewport.begin(resolved);
        // The start's success records the scale it streams at.
        json displayRequest = resolved;
        displayRequest["scale"] = row.started;
        const std::string key = StartedCanvasKey::of(resolved, started, SessionDisplayFacts{}, std::nullopt);

        CaptureCanvasTransitionGate gate;
        double now = 100;
        gate.noteApplied(now);
        int released = 0;
        for (int tick = 0; tick < 40; ++tick) {
            now += 0.5;
            CaptureCanvasIntent intent = CanvasMonitorRequest::offered(CanvasMonitorRequest::of(viewport), displayRequest);
            intent.pid = 42;
            intent.birth = 7;
            intent.window = 9;
            intent.space = 3;
            if (gate.observe(intent, key, now)) {
                ++released;
                gate.noteApplied(now);
            }
        }
        EXPECT_EQ(released, 0);
        EXPECT_FALSE(gate.held);
    }
}

// Without a usable running scale the request's own decides; only 2 is 2.
TEST(CanvasMonitorRequestTest, ARunningScaleOtherThanOneOrTwoLeavesTheRequestsScale) {
    const json request{{"width", 800}, {"height", 600}, {"scale", 2}};
    EXPECT_EQ(CanvasMonitorRequest::offered(request, json::object()).scale, 2);
    EXPECT_EQ(CanvasMonitorRequest::offered(request, json{{"scale", 3}}).scale, 2);
    EXPECT_EQ(CanvasMonitorRequest::offered(json{{"scale", 3}}, json::object()).scale, 1);
    EXPECT_EQ(CanvasMonitorRequest::offered(request, json{{"scale", 1}}).scale, 1);
    EXPECT_EQ(CanvasMonitorRequest::offered(request, json::object()).width, 800);
}

}  // namespace
}  // namespace vantoro::shell
