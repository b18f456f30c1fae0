// One recorded session replayed through the canvas bookkeeping the way the
// shell drives it (its session canvas, with the display recovery the
// application keeps across sessions): the session's start, the viewer's resizes
// (a flip while connecting and its repeat), the canvas monitor's repeated
// wishes through the transition gate, a failure that keeps the next requests
// physical, and a later session captured on the physical display while the
// screen was locked, brought back after the unlock. Every decision is printed
// and compared with the one recorded.
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/canvas/CaptureCanvasTransitionGate.h"
#include "native/App/canvas/CaptureViewportRequests.h"
#include "native/App/canvas/PhysicalDisplayRecoveryPolicy.h"
#include "native/App/canvas/PhysicalFitRestore.h"
#include "native/App/canvas/PhysicalFitRestoreWait.h"

using namespace vantoro;
using Json = DisplayRequest::Dictionary;

namespace {

// The shell's canvas state for one connection, and its calls into it.
struct ShellCanvas {
    std::string phase = "off";
    std::string session;
    CaptureViewportRequests requests;
    CaptureCanvasTransitionGate gate;
    std::string canvasKey;
    PhysicalFitRestore fitRestore;
    PhysicalDisplayRecoveryPolicy recovery;
    std::optional<PhysicalFitRestoreWait> wait;
    std::optional<CaptureCanvasIntent> released;

    static std::string describe(const Json& request) {
        const auto integer = [&](const char* key) { return std::to_string(DisplayRequest::integer(request, key).value_or(0)); };
        return integer("width") + "x" + integer("height") + "@" + integer("scale") +
               (DisplayRequest::boolean(request, "virtual") == true ? " virtual" : " physical") + " id=\"" +
               DisplayRequest::string(request, "requestId").value_or("") + "\"";
    }

    // A capture starts and succeeds for `request` at `now`.
    std::string capture(const Json& request, PhysicalDisplayRecoveryPolicy::Session freshness, double now) {
        const Json prepared = recovery.preparationDisplay(request, freshness);
        // A fresh signed session gets the virtual display it asks for; every successful start clears the flag too.
        if (freshness == PhysicalDisplayRecoveryPolicy::Session::fresh) recovery.originalOnly = false;
        const Json resolved = recovery.resolve(prepared);
        requests.begin(resolved);
        recovery.originalOnly = false;
        gate.noteApplied(now);
        canvasKey =
            CaptureCanvasIntent{CaptureCanvasIntent::Mode::readable, DisplayRequest::integer(resolved, "width").value_or(0),
                                DisplayRequest::integer(resolved, "height").value_or(0),
                                DisplayRequest::integer(resolved, "scale").value_or(2)}
                .policyKey();
        return "capture " + describe(resolved);
    }

    std::string start(const std::string& newSession, const Json& display, double now) {
        session = newSession;
        phase = "connecting";
        gate.reset();
        recovery.beginSignedSession();
        return capture(display, PhysicalDisplayRecoveryPolicy::Session::fresh, now);
    }

    std::string resize(const Json& input, double deadline, double now) {
        if (input.contains("compatibilityMode")) return "answer " + DisplayRequest::string(input, "requestId").value_or("");
        if (!std::isfinite(deadline) || !CaptureViewportRequests::validResize(input)) return "ignored";
        const auto phaseNow =
            phase == "connecting" ? CaptureViewportRequests::Phase::connecting : CaptureViewportRequests::Phase::other;
        if (requests.deferOrientationIfNeeded(input, phaseNow, deadline, now)) return "held";
        if (requests.retainSource(input)) {
            return phase == "connected" ? "retained, answer " + requests.reply("").value_or("") : "retained";
        }
        return capture(input, PhysicalDisplayRecoveryPolicy::Session::continuing, now);
    }

    std::string captureTaskEnded(double now) {
        phase = "connected";
        const auto deferred = requests.takeDeferredOrientation(now);
        return deferred ? capture(*deferred, PhysicalDisplayRecoveryPolicy::Session::continuing, now) : "nothing held";
    }

    std::string monitor(const CaptureCanvasIntent& intent, double now) {
        released = gate.observe(intent, canvasKey, now);
        if (released) return "transition " + released->policyKey();
        return gate.held ? "held gate" : "count " + std::to_string(gate.count);
    }

    std::string transitionApplied(double now) {
        canvasKey = released->policyKey();
        gate.noteApplied(now);
        return "canvas " + canvasKey;
    }

    std::string transitionFailed(SessionFailureReason reason) {
        gate.noteFailed();
        recovery.noteSessionFailure(reason);
        requests = CaptureViewportRequests{};
        fitRestore = PhysicalFitRestore{};
        phase = "unavailable";
        return recovery.originalOnly ? "session failed, physical only" : "session failed";
    }

    std::string physicalStart(PhysicalFitRestore::FallbackReasons reasons, const Json& asked, double now) {
        std::string decision =
            capture(DisplayRequest::with(asked, "virtual", false), PhysicalDisplayRecoveryPolicy::Session::fresh, now);
        phase = "connected";
        const auto trigger = fitRestore.fallback(asked, session, reasons);
        if (trigger) {
            wait.emplace(*trigger, now);
            return decision + ", wait " + std::to_string(int64_t(*trigger));
        }
        return decision + (fitRestore.pending ? ", pending trigger " + std::to_string(int64_t(fitRestore.pending->trigger))
                                              : ", no restore");
    }

    std::string unlocked(double now) {
        if (wait || !fitRestore.pending || fitRestore.pending->session != session ||
            fitRestore.pending->trigger != PhysicalFitRestore::Trigger::unlock) {
            return "no wait";
        }
        wait.emplace(PhysicalFitRestore::Trigger::unlock, now);
        return "wait for unlock quiet";
    }

    std::string waitTick(double now, uint64_t epoch, PhysicalFitRestoreWait::Front front) {
        switch (wait->observe(now, epoch, front)) {
            case PhysicalFitRestoreWait::Decision::wait: return "wait";
            case PhysicalFitRestoreWait::Decision::giveUp:
                wait.reset();
                fitRestore.cancelPending();
                return "give up";
            case PhysicalFitRestoreWait::Decision::go: break;
        }
        wait.reset();
        const auto request = fitRestore.take(session);
        return request ? "go, " + capture(*request, PhysicalDisplayRecoveryPolicy::Session::continuing, now)
                       : "go, nothing pending";
    }
};

Json display(int64_t width, int64_t height, const std::string& id, int64_t scale = 2) {
    return Json{{"virtual", true}, {"scale", scale}, {"width", width}, {"height", height}, {"requestId", id}};
}

CaptureCanvasIntent wish(int64_t minimumWidth, int64_t minimumHeight) {
    return CaptureCanvasIntent{CaptureCanvasIntent::Mode::compatible,
                               2532,
                               1170,
                               1,
                               4'200'101,
                               1'700'000'000'000'000,
                               57,
                               minimumWidth,
                               minimumHeight,
                               3};
}

struct Step {
    std::string what;
    std::function<std::string(ShellCanvas&)> act;
    std::string decision;
};

}  // namespace

TEST(CanvasSessionReplayTest, RecordedSessionMakesTheRecordedDecisions) {
    using Front = PhysicalFitRestoreWait::Front;
    const std::string portrait = "viewer-portrait-0000001";
    const std::string flip = "viewer-landscape-000002";
    const std::string settle = "viewer-landscape-000003";
    const std::vector<Step> steps = {
        {"t=0 start event, portrait phone",
         [&](ShellCanvas& d) { return d.start("session-a-00000000000000001", display(1170, 2532, portrait), 0); },
         "capture 1170x2532@2 virtual id=\"viewer-portrait-0000001\""},
        {"t=0.2 phone turns while connecting", [&](ShellCanvas& d) { return d.resize(display(2532, 1170, flip), 0.7, 0.2); },
         "held"},
        {"t=0.3 the same flip again", [&](ShellCanvas& d) { return d.resize(display(2532, 1170, flip), 0.8, 0.3); }, "held"},
        {"t=0.5 capture task ends, connected", [](ShellCanvas& d) { return d.captureTaskEnded(0.5); },
         "capture 2532x1170@2 virtual id=\"viewer-landscape-000002\""},
        {"t=1.0 small resize in the same mode", [&](ShellCanvas& d) { return d.resize(display(2400, 1170, settle), 1.5, 1.0); },
         "retained, answer viewer-landscape-000003"},
        {"t=1.1 compatibility-mode request is only answered",
         [](ShellCanvas& d) {
             return d.resize(Json{{"compatibilityMode", true}, {"requestId", "compat-request-00000004"}}, 1.6, 1.1);
         },
         "answer compat-request-00000004"},
        {"t=1.2 viewport metadata", [](ShellCanvas& d) { return d.requests.metadata().dump(); },
         R"({"aspectChanged":true,"initialHeight":1170,"initialWidth":2532,"latestHeight":1170,"latestWidth":2400,"retainedSource":true})"},
        {"t=2.0 CapCut needs 1400x800", [](ShellCanvas& d) { return d.monitor(wish(1400, 800), 2.0); }, "count 1"},
        {"t=2.5 the same wish", [](ShellCanvas& d) { return d.monitor(wish(1400, 800), 2.5); }, "count 2"},
        {"t=3.0 the same wish, third time", [](ShellCanvas& d) { return d.monitor(wish(1400, 800), 3.0); },
         "transition 1:2532:1170:1:1400:800"},
        {"t=3.1 sampled while the transition runs", [](ShellCanvas& d) { return d.monitor(wish(1400, 800), 3.1); }, "count 3"},
        {"t=3.2 transition applied", [](ShellCanvas& d) { return d.transitionApplied(3.2); }, "canvas 1:2532:1170:1:1400:800"},
        {"t=3.5 the canvas in effect is wanted", [](ShellCanvas& d) { return d.monitor(wish(1400, 800), 3.5); }, "count 0"},
        {"t=4.0 a smaller reading keeps the episode's minimum", [](ShellCanvas& d) { return d.monitor(wish(1300, 700), 4.0); },
         "count 0"},
        {"t=4.5 CapCut needs 1600x900", [](ShellCanvas& d) { return d.monitor(wish(1600, 900), 4.5); }, "count 1"},
        {"t=4.8 again", [](ShellCanvas& d) { return d.monitor(wish(1600, 900), 4.8); }, "count 2"},
        {"t=5.1 third time, 1.9 s after the change", [](ShellCanvas& d) { return d.monitor(wish(1600, 900), 5.1); }, "count 3"},
        {"t=5.3 fourth time, calm", [](ShellCanvas& d) { return d.monitor(wish(1600, 900), 5.3); },
         "transition 1:2532:1170:1:1600:900"},
        {"t=5.6 transition fails, the session ends",
         [](ShellCanvas& d) { return d.transitionFailed(SessionFailureReason::canvasTransition); },
         "session failed, physical only"},
        {"t=5.7 a wish after the failure", [](ShellCanvas& d) { return d.monitor(wish(1800, 1000), 5.7); }, "held gate"},
        {"t=9.0 a request of the failed session's connection is prepared physical",
         [&](ShellCanvas& d) {
             const Json prepared =
                 d.recovery.preparationDisplay(display(1170, 2532, portrait), PhysicalDisplayRecoveryPolicy::Session::continuing);
             return ShellCanvas::describe(d.recovery.resolve(prepared));
         },
         "1170x2532@2 physical id=\"viewer-portrait-0000001\""},
        {"t=10 next session starts",
         [&](ShellCanvas& d) { return d.start("session-b-00000000000000002", display(1170, 2532, portrait), 10); },
         "capture 1170x2532@2 virtual id=\"viewer-portrait-0000001\""},
        {"t=10.5 the gate of the new session", [](ShellCanvas& d) { return d.monitor(wish(1400, 800), 10.5); }, "count 1"},
        {"t=11 virtual start fell back to physical, screen locked",
         [&](ShellCanvas& d) {
             return d.physicalStart({.startedLocked = true, .locked = true}, display(1170, 2532, portrait), 11);
         },
         "capture 1170x2532@2 physical id=\"viewer-portrait-0000001\", pending trigger 1"},
        {"t=30 screen unlocked", [](ShellCanvas& d) { return d.unlocked(30); }, "wait for unlock quiet"},
        {"t=30.25 input", [](ShellCanvas& d) { return d.waitTick(30.25, 5, Front::otherApp); }, "wait"},
        {"t=30.5 more input", [](ShellCanvas& d) { return d.waitTick(30.5, 6, Front::otherApp); }, "wait"},
        {"t=31.25 quiet for 0.75 s", [](ShellCanvas& d) { return d.waitTick(31.25, 6, Front::otherApp); }, "wait"},
        {"t=31.5 quiet for 1 s", [](ShellCanvas& d) { return d.waitTick(31.5, 6, Front::otherApp); },
         "go, capture 1170x2532@2 virtual id=\"\""},
        {"t=32 a second unlock finds nothing pending", [](ShellCanvas& d) { return d.unlocked(32); }, "no wait"},
    };

    ShellCanvas shell;
    std::vector<std::string> decisions;
    for (const auto& step : steps) {
        decisions.push_back(step.act(shell));
        std::cout << step.what << " -> " << decisions.back() << "\n";
        EXPECT_EQ(decisions.back(), step.decision) << step.what;
    }
    EXPECT_EQ(decisions.size(), steps.size());
}
