#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/input/ChromiumAccessibility.h"
#include "native/App/pairing/MacError.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/session/ControllerCaptureDiagnostics.h"
#include "native/bridge/VTCurrentSpace.h"
#include "platform/files/UserDefaults.h"
#include "platform/mac/DisplayServices.h"
#include "platform/machine/MachinePasteboard.h"
#include "platform/sim/InterfaceTree.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/MainTask.h"
#include "platform/tasks/OutsideWait.h"
#include "platform/tasks/SystemClock.h"
#include "platform/tasks/VirtualClock.h"
#include "platform/types/AXError.h"
#include "tests/app/pairing/WebsitePairing.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/shell/PairedHelperDoubleTest.h"
#include "tests/app/shell/RecordedAudio.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/support/SimScenario.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using nlohmann::json;
using shell::AppDelegate;

constexpr const char* kSession = "session-ABCDEFGHIJKLMNOPQRSTUV";
constexpr const char* kStopText = "Remote access is off. Pairing is kept. Choose Start when you want to connect.";

// The capture controller as the session control sees it, recording every
// call; its readiness check can be held and refused, its start refused.
class RecordedCapture final : public shell::CaptureStop, public shell::SessionCapture, public shell::SessionStartControl {
public:
    QCoro::Task<void> stopFully() override {
        ++stops;
        if (onStop) onStop();
        co_return;
    }
    bool holdsPrivateDisplay() const override { return false; }

    void connectOutputs(Transport&) override {}
    void setCallbacks(shell::SessionCaptureCallbacks) override {}
    shell::SessionStartControl& startControl() override { return *this; }
    // A session's start first asks whether the running capture can be
    // resized in place for its request: each request so asked is a start.
    CaptureInPlaceResize inPlaceResize(const json& requested, const CaptureInPlaceResize::Occasion&) const override {
        starts.push_back(requested);
        return {};
    }
    // The stop before the start, held while the test says so and the
    // session the start began for is still served.
    QCoro::Task<void> stopForStart(CaptureStopRequest) override {
        const std::string session = servedSession ? servedSession() : "";
        while (holdAdmission && servedSession && servedSession() == session) {
            co_await platform::Clock::current().pause(std::chrono::milliseconds(5));
        }
    }
    QCoro::Task<void> start(json, shell::SessionStartControl::StillValid, FailureHandler, std::optional<platform::Size>, bool,
                            CaptureDisplayResize) override {
        if (refusesStart) throw MacError::message("No picture.");
        co_return;
    }
    void retainPrimaryFailure(const std::exception_ptr&) override {}
    bool parked() const override { return false; }
    QCoro::Task<void> park(std::chrono::seconds seconds) override {
        parks.push_back(seconds.count());
        co_return;
    }
    QCoro::Task<std::optional<std::string>> desktopStep(json, uint32_t, shell::SessionCapture::StillValid, double) override {
        co_return std::nullopt;
    }
    QCoro::Task<void> reapplyGestureWindows() override { co_return; }
    uint64_t interactionEpoch() const override { return 0; }
    shell::SessionDisplayFacts displayFacts() const override { return {}; }
    void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override {
        rows.push_back({stage, duration, arg0, arg1});
    }
    void noteDiagnosticEventAt(uint64_t, int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override {
        noteDiagnosticEvent(stage, duration, arg0, arg1);
    }
    std::pair<int64_t, int64_t> frameCounts() const override { return {0, 0}; }
    std::optional<CapCutRefreshWindow> capCutRefreshTarget() const override { return std::nullopt; }
    SourceOverflowBaseline::Decision judgeCanvasLayout(const ActiveCanvasLayout&, uint64_t) override { return {}; }
    void refillCapCutMainPage() override {}
    bool holdsStopFailure() const override { return heldCleanup; }
    void expireOverdueCapCutExit() override { ++overdueExitExpiries; }
    bool releasedCapCutCleanupReconcilable() const override {
        ++reconcilableReads;
        return reconcilable;
    }
    QCoro::Task<void> reconcileRetiredNativeDisplay() override {
        ++reconciles;
        while (holdReconcile) co_await platform::Clock::current().pause(std::chrono::milliseconds(5));
    }
    void requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay) override {
        ++readinessChecks;
        readinessRequests.push_back(requestsVirtualDisplay);
        if (refusesReadiness) throw std::runtime_error("display held");
    }
    void requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay, CaptureDisplayResize) override {
        requireFreshConnectionReady(requestsVirtualDisplay);
    }
    void retainSessionFailure(SessionFailureReason reason) override { failures.push_back(reason); }
    void keyframe() override { ++keyframes; }
    void resetFrameRates() override {}
    void setViewerRefresh(int64_t) override {}
    void setViewerFrameRate(int64_t fps) override { frameRates.push_back(fps); }
    void setNetworkBitrate(int64_t) override {}
    void setLocalPath(bool) override {}
    void noteViewerReport(int64_t, int64_t, int64_t, int64_t) override {}
    void noteUserInteraction() override {}
    int64_t workspaceCount() const override { return 0; }

    int stops = 0;
    mutable std::vector<json> starts;
    std::vector<int64_t> parks;
    int reconciles = 0;
    int readinessChecks = 0;
    std::vector<std::optional<bool>> readinessRequests;
    bool holdReconcile = false;
    bool holdAdmission = false;
    // The browser session the delegate serves now.
    std::function<std::string()> servedSession;
    // A stop whose cleanup could not be proven, and whether a CapCut cleanup could still settle it.
    bool heldCleanup = false;
    bool reconcilable = true;
    mutable int reconcilableReads = 0;
    int overdueExitExpiries = 0;
    // What a stop does to the Mac besides.
    std::function<void()> onStop;
    // The trail rows the capture was asked to note: stage, duration, arg0, arg1.
    std::vector<std::vector<int64_t>> rows;
    bool refusesReadiness = false;
    bool refusesStart = false;
    std::vector<SessionFailureReason> failures;
    int keyframes = 0;
    std::vector<int64_t> frameRates;
};

// A delegate paired with the website double, whose bundle's helper is the
// helper double, on the system clock (the website takes real time).
class AccessControlTest : public PairedHelperDoubleTest {
protected:
    void SetUp() override {
        PairedHelperDoubleTest::SetUp();
        auto defaults = platform::UserDefaults::standard();
        // The session control's requests are counted exactly; diagnostic reports are tested on their own.
        defaults.setBool(DiagnosticPreference::key, false);
    }

    void TearDown() override {
        if (delegate_) {
            delegate_->stopAccessForLocalTransition();
            // A Start's checks still waiting on the website would outlive the delegate.
            waitUntil([&] { return delegateTasksFinished(*delegate_); });
            delegate_.reset();
        }
        PairedHelperDoubleTest::TearDown();
    }

    // Another application on the Mac copies `text`.
    void copyOnTheMac(const std::string& text) {
        simulatedMac().transact([&](sim::SimState& state) { state.pasteboard.copy({sim::MachinePasteboard::plainText(text)}); });
    }

    // `diagnostics` absent: the trail of the delegate's own.
    AppDelegate& launch(std::shared_ptr<shell::CaptureDiagnostics> diagnostics = nullptr) {
        shell::ShellServices services{capture_, audio_, nullptr, nullptr, capture_};
        services.diagnostics = std::move(diagnostics);
        delegate_ = std::make_unique<AppDelegate>(application_, services);
        capture_->servedSession = [this] { return delegate_ ? delegate_->sessionLifecycle().activeSession() : std::string(); };
        delegate_->mainWindow().controls().pairingWebsite->setText(QString::fromStdString(site().origin()));
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        return *delegate_;
    }

    // Starts access and waits for the helper's "coordinator-ready".
    AppDelegate& startReady() {
        auto& delegate = launch();
        delegate.enable();
        EXPECT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }));
        return delegate;
    }

    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return testing::waitUntil(done, limit);
    }

    // The website requests after the launch's device details, as "METHOD path", without the diagnostic reports.
    std::vector<std::string> accessRequests() {
        std::vector<std::string> made;
        for (const auto& request : site().requests()) {
            if (request.path == "/api/device/info" || request.path == "/api/device/pair-info" ||
                request.path == "/api/device/register" || request.path == "/api/device/diagnostics") {
                continue;
            }
            made.push_back(request.method + " " + request.path);
        }
        return made;
    }

    std::string status() const { return delegate_->mainWindow().status().text().toStdString(); }
    std::string heading() const { return delegate_->mainWindow().heading().text().toStdString(); }

    void helperEmits(const std::vector<std::string>& events, int launch = 0) {
        std::vector<std::string> lines;
        for (const auto& event : events) lines.push_back("emit " + event);
        helper_->script(lines, launch);
    }

    static std::string startEvent() {
        const int64_t until = platform::Clock::current().wallMilliseconds() + 60'000;
        return json{{"event", "start"}, {"session", kSession}, {"offerUntil", until}, {"display", {{"virtual", false}}}}.dump();
    }

    HelperDouble& helper() { return *helper_; }

    // The application messages of `kind` the helper has received, decoded.
    std::vector<json> appMessages(int kind) { return helper().messages(1, kind); }

    // While it lives, the delegate's pauses run on the fixture's virtual
    // clock, set to the system clock's present, and time moves only as the
    // case advances it: no wait of the case lets a website deadline or a
    // periodic refresh pass.
    class VirtualTime {
    public:
        explicit VirtualTime(platform::VirtualClock& clock) {
            auto& system = platform::SystemClock::shared();
            const uint64_t now = system.uptimeNanoseconds();
            if (now > clock.uptimeNanoseconds()) clock.advance(std::chrono::nanoseconds(now - clock.uptimeNanoseconds()));
            clock.setWallMilliseconds(system.wallMilliseconds());
            hold_ = clock.outsideWait();
            platform::Clock::setCurrent(&clock);
        }
        ~VirtualTime() { platform::Clock::setCurrent(&platform::SystemClock::shared()); }
        VirtualTime(const VirtualTime&) = delete;
        VirtualTime& operator=(const VirtualTime&) = delete;

    private:
        platform::OutsideWait hold_;
    };

    // The trail rows noted since `sequence`, as stage, duration, arg0, arg1.
    std::vector<std::vector<int64_t>> trailRowsSince(int64_t sequence) {
        const auto& trail = delegate_->captureDiagnostics().trail();
        std::vector<std::vector<int64_t>> rows;
        for (const auto& row : trail.rows()) {
            if (row[0] > sequence) rows.push_back({row[4], row[5], row[6], row[7]});
        }
        return rows;
    }

    // A "start" event of kSession; its capture starts unless the capture refuses.
    static void beginSession(AppDelegate& delegate, int64_t offerUntil) {
        delegate.handle(json{{"event", "start"}, {"session", kSession}, {"offerUntil", offerUntil}, {"display", json::object()}});
        EXPECT_EQ(delegate.sessionLifecycle().activeSession(), kSession);
    }

    int loopEnds_ = 0;
    shell::SharedApplication application_{[this] { ++loopEnds_; }};
    std::shared_ptr<RecordedCapture> capture_ = std::make_shared<RecordedCapture>();
    std::shared_ptr<RecordedAudio> audio_ = std::make_shared<RecordedAudio>();
    std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(AccessControlTest, StartAsksTheWebsiteInOrderThenTheHelperListens) {
    helperEmits({R"({"event":"coordinator-ready","host":{"browserName":"Owner's phone"}})"});
    auto& delegate = launch();
    EXPECT_FALSE(delegate.state().enabled) << "the remembered Stop keeps the launch from resuming";
    delegate.enable();
    EXPECT_TRUE(delegate.state().enabled);
    EXPECT_EQ(delegate.state().phase, "checking");
    EXPECT_EQ(status(), "Checking the connection to Brasko…");
    EXPECT_EQ(AccessIntentPreference::remembered(pairing_, platform::UserDefaults::standard()), true);
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }));

    EXPECT_EQ(accessRequests(),
              (std::vector<std::string>{"GET /api/update-policy", "POST /api/device/paired", "POST /api/device/disabled"}));
    for (const auto& verdict : site().signedRequests()) {
        EXPECT_TRUE(verdict.envelopeVerified) << verdict.path << ": " << verdict.failure;
        if (verdict.path == "/api/device/paired") {
            EXPECT_EQ(verdict.approvalVerified, true);
        }
    }
    EXPECT_EQ(helper().launches(), 1);
    // The helper may speak before it has logged its configuration line.
    ASSERT_TRUE(waitUntil([&] { return helper().configuration(1).has_value(); }));
    EXPECT_EQ(helper().configuration(1)->value("DeviceID", ""), pairing_.DeviceID);
    EXPECT_EQ(heading(), "Ready to connect");
    EXPECT_EQ(status(), "Ready for Owner's phone. Choose Connect in that browser.");
    EXPECT_EQ(delegate.menuAccess().text(), "Stop remote access");
    EXPECT_EQ(capture_->readinessChecks, 1);
}

TEST_F(AccessControlTest, TheLaunchResumesWithoutConfirmingThePairingAndStopTellsTheWebsite) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto defaults = platform::UserDefaults::standard();
    defaults.remove(AccessIntentPreference::defaultsKey);
    auto& delegate = launch();
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }));
    EXPECT_EQ(accessRequests(), (std::vector<std::string>{"GET /api/update-policy", "POST /api/device/disabled"}));
    const auto helperProcess = delegate.transport().helperProcess();
    ASSERT_TRUE(helperProcess.has_value());

    delegate.stop();
    EXPECT_FALSE(delegate.state().enabled);
    EXPECT_EQ(delegate.state().phase, "off");
    EXPECT_EQ(status(), kStopText);
    EXPECT_EQ(heading(), "Access off");
    EXPECT_TRUE(delegate.state().setupAccess.explicitlyStopped);
    EXPECT_EQ(AccessIntentPreference::remembered(pairing_, platform::UserDefaults::standard()), false);
    ASSERT_TRUE(waitUntil([&] { return delegate.disabledNotice()->isFinished(); }));
    EXPECT_EQ(accessRequests().size(), 3u);
    EXPECT_EQ(accessRequests().back(), "POST /api/device/disabled");
    EXPECT_EQ(capture_->stops, 1);
    // The helper was asked to end, did, and was reaped.
    EXPECT_TRUE(waitUntil([&] { return ::kill(*helperProcess, 0) == -1 && errno == ESRCH; }));
}

TEST_F(AccessControlTest, AKilledHelperIsReportedAndTheListenerRestartsASecondLater) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    const auto helperProcess = delegate.transport().helperProcess();
    ASSERT_TRUE(helperProcess.has_value());
    ASSERT_EQ(::kill(*helperProcess, SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "unavailable"; }));
    const auto failedAt = std::chrono::steady_clock::now();
    EXPECT_EQ(status(),
              "The connection service stopped. Access remains enabled. Input and video are stopped; a fresh browser "
              "connection is required.");
    EXPECT_EQ(heading(), "Connection unavailable");
    EXPECT_TRUE(delegate.state().enabled);

    ASSERT_TRUE(waitUntil([&] { return helper().launches() == 2; }));
    EXPECT_GE(std::chrono::steady_clock::now() - failedAt, std::chrono::milliseconds(950));
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }));
    // No session had ended, so the website is told the Mac was disabled.
    EXPECT_EQ(accessRequests().back(), "POST /api/device/disabled");
    EXPECT_EQ(delegate.sessionLifecycle().recoveryGate().attempts, 1);
    EXPECT_TRUE(capture_->parks.empty()) << "no session: nothing was parked but the capture stopped";
}

// A Stop made while the reconnect's readiness check is under way keeps its
// own words: the check's failure that follows writes nothing.
TEST_F(AccessControlTest, AStopDuringTheReconnectsReadinessCheckIsNotOverwritten) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    capture_->holdReconcile = true;
    delegate.handle(json{{"event", "transport-exit"}});
    ASSERT_TRUE(waitUntil([&] { return capture_->reconciles == 2; }));
    delegate.stop();
    capture_->refusesReadiness = true;
    capture_->holdReconcile = false;
    // The held check goes on after the Stop and is refused.
    ASSERT_TRUE(waitUntil([&] { return capture_->readinessChecks == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !delegate.recoveryTask() || delegate.recoveryTask()->isFinished(); }));
    EXPECT_FALSE(delegate.state().enabled);
    EXPECT_EQ(delegate.state().phase, "off");
    EXPECT_EQ(status(), kStopText);
    EXPECT_EQ(helper().launches(), 1);
}

TEST_F(AccessControlTest, ARefusedReadinessCheckWaitsToRestoreThenTriesAgain) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    capture_->refusesReadiness = true;
    delegate.handle(json{{"event", "transport-exit"}});
    ASSERT_TRUE(waitUntil([&] { return status() == "Restoring the previous session before reconnecting. Pairing is kept."; }));
    EXPECT_EQ(delegate.state().phase, "unavailable");
    capture_->refusesReadiness = false;
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }, std::chrono::seconds(30)));
    EXPECT_EQ(helper().launches(), 2);
}

TEST_F(AccessControlTest, AStartTheCaptureRefusesEndsTheSessionAndTheNextAttemptClosesIt) {
    helperEmits({R"({"event":"coordinator-ready"})", R"({"event":"connecting"})", startEvent()}, 1);
    helperEmits({R"({"event":"coordinator-ready"})"}, 2);
    capture_->refusesStart = true;
    auto& delegate = launch();
    delegate.enable();
    ASSERT_TRUE(waitUntil([&] { return capture_->starts.size() == 1 && delegate.state().phase == "unavailable"; }));
    EXPECT_EQ(capture_->starts[0], (json{{"virtual", false}}));
    EXPECT_EQ(status(),
              "Desktop could not start: No picture. Access remains enabled. Input and video are stopped; a fresh "
              "browser connection is required.");
    EXPECT_TRUE(delegate.state().displayRecovery.originalOnly);
    EXPECT_EQ(delegate.sessionLifecycle().activeSession(), "");
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }));
    EXPECT_EQ(accessRequests().back(), "POST /api/device/disconnect");
    EXPECT_EQ(site().signedRequests().back().body.at("session"), kSession);
    EXPECT_EQ(delegate.sessionLifecycle().sessionToRevoke(), "");
    EXPECT_EQ(capture_->failures, std::vector<SessionFailureReason>{SessionFailureReason::captureStart});
    EXPECT_EQ(capture_->stops, 1) << "a failed start is stopped, not parked";
}

TEST_F(AccessControlTest, ACopyOnTheMacReachesTheConnectedBrowserOnce) {
    helper().script({"emit " + std::string(R"({"event":"coordinator-ready"})"), "emit " + startEvent(),
                     "await-file " + helper().marker("copied").string(),
                     "emit " + std::string(R"({"event":"interrupted","session":")") + kSession + R"("})"});
    auto& delegate = launch();
    copyOnTheMac("before the session");
    delegate.enable();
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
    EXPECT_EQ(heading(), "Connected · Remote control active");
    copyOnTheMac("copied on the Mac");
    const auto clipboardRecords = [&] {
        std::vector<json> found;
        for (const auto& record : helper().records(1)) {
            if (record.at("kind") == 6) found.push_back(record);
        }
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return clipboardRecords().size() == 1; }));
    const auto record = clipboardRecords()[0];
    EXPECT_EQ(record.at("pts"), 0);
    EXPECT_EQ(helper().messages(1, 6).at(0),
              (json{{"type", "clipboard-text"}, {"session", kSession}, {"sequence", 1}, {"text", "copied on the Mac"}}));
    // An interruption stops the sync: a later copy is not sent.
    helper().touch("copied");
    ASSERT_TRUE(waitUntil([&] { return !delegate.clipboard().running(); }));
    EXPECT_EQ(delegate.state().phase, "connected") << "an interruption keeps the phase and the session";
    copyOnTheMac("after the interruption");
    // Three of the sync's 0.4 s ticks, were it still running.
    EXPECT_FALSE(waitUntil([&] { return clipboardRecords().size() > 1; }, std::chrono::milliseconds(1200)));
    EXPECT_EQ(clipboardRecords().size(), 1u);
}

TEST_F(AccessControlTest, TheDispatcherChecksEachEventAgainstTheSession) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    const auto uptime = [] { return platform::Clock::current().uptimeSeconds(); };

    // Without a session: a stop while connecting goes back to ready, the helper's troubles show with the suffix.
    delegate.handle(json{{"event", "connecting"}});
    EXPECT_EQ(status(), "Connection requested by Owner's phone. Opening an encrypted session…");
    EXPECT_EQ(heading(), "Connecting to browser…");
    delegate.handle(json{{"event", "stop"}, {"session", "other"}, {"offerUntil", 1}});
    EXPECT_EQ(delegate.state().phase, "ready");
    EXPECT_EQ(status(), "Ready for Owner's phone. Choose Connect in that browser.");
    delegate.handle(json{{"event", "coordinator-unavailable"}});
    EXPECT_EQ(status(), "Cannot reach Brasko. Access remains enabled.");
    EXPECT_EQ(delegate.state().phase, "unavailable");
    delegate.handle(json{{"event", "route-refused"}});
    EXPECT_EQ(status(), "The connection used a route that is not allowed. Access remains enabled.");
    delegate.handle(json{{"event", 7}});
    delegate.handle(json{{"event", "coordinator-ready"}});
    EXPECT_EQ(delegate.state().phase, "ready");

    const int64_t offer = platform::Clock::current().wallMilliseconds() + 60'000;
    beginSession(delegate, offer);
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
    EXPECT_EQ(delegate.sessionLifecycle().recoveryGate().attempts, 0);

    // Feedback of another session is ignored; late rates are dropped, paths are not.
    delegate.handle(json{{"event", "keyframe"}, {"session", "other"}});
    delegate.handle(json{{"event", "keyframe"}, {"session", kSession}});
    EXPECT_EQ(capture_->keyframes, 1);
    delegate.handle(json{{"event", "video-rate"}, {"session", kSession}, {"fps", 30}, {"videoReceivedUptime", uptime() - 1.0}});
    delegate.handle(json{{"event", "video-rate"}, {"session", kSession}, {"fps", 45.5}, {"videoReceivedUptime", uptime()}});
    delegate.handle(json{{"event", "video-rate"}, {"session", kSession}, {"fps", 60}, {"videoReceivedUptime", uptime()}});
    EXPECT_EQ(capture_->frameRates, std::vector<int64_t>{60});

    // A stop of another offer is ignored; the session's own ends it and parks the capture.
    delegate.handle(json{{"event", "stop"}, {"session", kSession}, {"offerUntil", offer + 1}});
    EXPECT_EQ(delegate.sessionLifecycle().activeSession(), kSession);
    delegate.handle(json{{"event", "stop"}, {"session", kSession}, {"offerUntil", offer}});
    EXPECT_EQ(delegate.sessionLifecycle().activeSession(), "");
    EXPECT_EQ(delegate.state().phase, "unavailable");
    EXPECT_EQ(status(),
              "The browser session ended. Access remains enabled. Input and video are stopped; a fresh browser "
              "connection is required.");
    ASSERT_TRUE(waitUntil([&] { return capture_->parks == std::vector<int64_t>{180}; }));
    EXPECT_EQ(delegate.sessionLifecycle().sessionToRevoke(), kSession);
}

TEST_F(AccessControlTest, AnExplicitDisconnectIsStoppedAndAccessOffIgnoresEverything) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    const int64_t offer = platform::Clock::current().wallMilliseconds() + 60'000;
    beginSession(delegate, offer);
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
    delegate.handle(json{{"event", "disconnect-intent"}, {"session", kSession}});
    delegate.handle(json{{"event", "stop"}, {"session", kSession}, {"offerUntil", offer}});
    ASSERT_TRUE(waitUntil([&] { return capture_->stops == 1; }));
    EXPECT_TRUE(capture_->parks.empty());

    delegate.stop();
    const auto operation = delegate.sessionLifecycle().operation();
    delegate.handle(json{{"event", "transport-exit"}});
    delegate.handle(json{{"event", "coordinator-ready"}});
    EXPECT_EQ(delegate.state().phase, "off");
    EXPECT_EQ(delegate.sessionLifecycle().operation(), operation);
    EXPECT_EQ(status(), kStopText);
}

// Inputs need the connected phase (a resize excepted) and their deadline;
// text and clipboard inputs are always answered.
TEST_F(AccessControlTest, InputsAreHeldToThePhaseAndTheirDeadline) {
    helper().script({"emit " + std::string(R"({"event":"coordinator-ready"})")});
    auto& delegate = startReady();
    const auto uptime = [] { return platform::Clock::current().uptimeSeconds(); };
    const int64_t offer = platform::Clock::current().wallMilliseconds() + 60'000;
    const auto inputEvent = [&](json input, std::optional<double> deadline) {
        json event{{"event", "input"}, {"session", kSession}, {"input", std::move(input)}};
        if (deadline) event["inputDeadlineUptime"] = *deadline;
        return event;
    };
    beginSession(delegate, offer);
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));

    // No deadline: a text is answered "refused", anything else is dropped.
    delegate.handle(inputEvent({{"type", "text"}, {"operationId", "op-1"}, {"text", "hi"}}, std::nullopt));
    delegate.transport().waitUntilWritten();
    const auto results = [&] { return helper().messages(1, 4); };
    ASSERT_TRUE(waitUntil([&] { return results().size() == 1; }));
    EXPECT_EQ(results()[0],
              (json{{"type", "input-result"}, {"session", kSession}, {"operationId", "op-1"}, {"status", "refused"}}));

    // A late resize is dropped; a valid one in time starts a capture for it.
    const json resize{{"type", "resize"}, {"virtual", true}, {"scale", 2},
                      {"width", 1280},    {"height", 720},   {"requestId", std::string(22, 'r')}};
    delegate.handle(inputEvent(resize, uptime() - 0.1));
    EXPECT_EQ(capture_->starts.size(), 1u);
    delegate.handle(inputEvent(resize, uptime() + 1));
    ASSERT_TRUE(waitUntil([&] { return capture_->starts.size() == 2; }));
    EXPECT_EQ(capture_->starts[1].at("width"), 1280);
}

TEST_F(AccessControlTest, ARequiredUpdateKeepsTheHelperFromListening) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    const json policy{{"product", "vantoro-mac"},      {"origin", site().origin()}, {"minimumVersion", "0.2.0"},
                      {"latestVersion", "0.2.0"},      {"available", true},         {"bytes", 1000},
                      {"sha256", std::string(64, 'b')}};
    site().script("/api/update-policy", {200, policy.dump()});
    auto& delegate = launch();
    delegate.enable();
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "unavailable"; }));
    EXPECT_TRUE(delegate.requiredUpdate());
    EXPECT_TRUE(delegate.state().enabled);
    EXPECT_EQ(status(), "Update Vantoro before connecting. Access remains enabled.");
    // A retry would come after the one-second restart pause.
    EXPECT_FALSE(waitUntil([&] { return helper().launches() > 0 || delegate.recoveryTask().has_value(); },
                           std::chrono::milliseconds(1500)));
    EXPECT_EQ(helper().launches(), 0);
    EXPECT_FALSE(delegate.recoveryTask().has_value()) << "no retry: only an update helps";
    EXPECT_EQ(accessRequests(), std::vector<std::string>{"GET /api/update-policy"});

    // Start while unavailable restarts the loop, which finds the same policy and stops again.
    delegate.enable();
    ASSERT_TRUE(waitUntil([&] { return delegate.recoveryTask() && delegate.recoveryTask()->isFinished(); }));
    EXPECT_EQ(status(), "Update Vantoro before connecting. Access remains enabled.");
    EXPECT_EQ(helper().launches(), 0);
    // Stop, then Start again: an update is still required, so access stays off.
    delegate.stop();
    delegate.enable();
    EXPECT_FALSE(delegate.state().enabled);
    EXPECT_EQ(status(), "Update Vantoro before enabling remote access.");
}

TEST_F(AccessControlTest, ARequiredUpdateFoundWhileABrowserIsConnectedEndsTheSession) {
    helperEmits({R"({"event":"coordinator-ready"})", startEvent()});
    auto& delegate = launch();
    delegate.enable();
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
    const json policy{{"product", "vantoro-mac"},      {"origin", site().origin()}, {"minimumVersion", "0.2.0"},
                      {"latestVersion", "0.2.0"},      {"available", true},         {"bytes", 1000},
                      {"sha256", std::string(64, 'b')}};
    site().script("/api/update-policy", {200, policy.dump()});
    runTask(delegate.updates().refresh(false));
    EXPECT_EQ(delegate.sessionLifecycle().activeSession(), "");
    EXPECT_TRUE(delegate.state().enabled);
    EXPECT_EQ(status(), "Update Vantoro before connecting. Access remains enabled.");
    EXPECT_EQ(delegate.mainWindow().updateStatus().text().toStdString(), "Update required · 0.2.0. Your pairing is kept.");
    EXPECT_EQ(delegate.mainWindow().controls().enableButton->text(), "Update required");
    EXPECT_FALSE(delegate.mainWindow().controls().enableButton->isEnabled());
}

TEST_F(AccessControlTest, AStopWhileTheUpdatePolicyIsAskedForEndsTheStartSilently) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    site().script(
        "/api/update-policy",
        {200,
         json{{"product", "vantoro-mac"}, {"origin", site().origin()}, {"minimumVersion", "0.0.0"}, {"available", false}}.dump(),
         {},
         true});
    auto& delegate = launch();
    delegate.enable();
    ASSERT_TRUE(waitUntil([&] { return site().requestCount("/api/update-policy") == 1; }));
    delegate.stop();
    site().releaseHeldReplies();
    ASSERT_TRUE(waitUntil([&] { return delegate.disabledNotice()->isFinished() && delegate.accessIntent()->isFinished(); }));
    EXPECT_EQ(status(), kStopText);
    EXPECT_EQ(helper().launches(), 0);
    EXPECT_EQ(accessRequests(), (std::vector<std::string>{"GET /api/update-policy", "POST /api/device/disabled"}))
        << "only Stop's own notice follows the policy";
}

// The system may end screen capture twice in ten minutes and access recovers
// each time; the third time access goes off.
TEST_F(AccessControlTest, AThirdSystemStopWithinTenMinutesTurnsAccessOff) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    const shell::SessionFailure systemStop{"Screen capture stopped.", SessionFailureReason::captureSystemStopped};
    for (int recovery = 1; recovery <= 2; ++recovery) {
        SCOPED_TRACE(recovery);
        delegate.failSession(systemStop);
        EXPECT_TRUE(delegate.state().enabled);
        EXPECT_EQ(delegate.state().phase, "unavailable");
        EXPECT_EQ(delegate.sessionLifecycle().systemStopRestarts().size(), static_cast<size_t>(recovery));
    }
    delegate.failSession(systemStop);
    EXPECT_FALSE(delegate.state().enabled);
    EXPECT_EQ(delegate.state().phase, "off");
    EXPECT_EQ(status(), "macOS ended screen sharing. Access is off. Pairing is kept. Choose Start to start a new connection.");
    EXPECT_EQ(AccessIntentPreference::remembered(pairing_, platform::UserDefaults::standard()), true)
        << "the remembered Start choice is kept";
}

TEST_F(AccessControlTest, ASystemStopAfterAccessibilityWasWithdrawnTurnsAccessOffAtOnce) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    simulatedMac().transact([](sim::SimState& state) { state.permissions.accessibility = false; });
    delegate.failSession({"Screen capture stopped.", SessionFailureReason::captureSystemStopped});
    EXPECT_FALSE(delegate.state().enabled);
    EXPECT_TRUE(delegate.sessionLifecycle().systemStopRestarts().empty());
}

// A failed session expires an overdue CapCut exit and asks whether a
// released CapCut cleanup can be reconciled even when nothing is held: that
// look is what lets an overdue exit expire.
TEST_F(AccessControlTest, AFailedSessionAsksAboutCapCutCleanupWithNothingHeld) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    const int asked = capture_->reconcilableReads;
    const int expired = capture_->overdueExitExpiries;
    delegate.handle(json{{"event", "transport-security-failure"}});
    ASSERT_TRUE(waitUntil([&] { return capture_->stops == 1; }));
    EXPECT_EQ(capture_->reconcilableReads, asked + 1);
    EXPECT_EQ(capture_->overdueExitExpiries, expired + 1);
}

// A cleanup held by something CapCut's refresh cannot settle is left for the
// owner: the failed session neither parks nor stops the capture, and the
// reconnect, refused by the readiness check, ends at the restore wait.
TEST_F(AccessControlTest, ACleanupHeldBeyondCapCutIsNeverStoppedAndTheRestoreWaitEnds) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    capture_->heldCleanup = true;
    capture_->reconcilable = false;
    capture_->refusesReadiness = true;
    delegate.handle(json{{"event", "transport-exit"}});
    ASSERT_TRUE(waitUntil([&] { return status() == "Restoring the previous session before reconnecting. Pairing is kept."; }));
    ASSERT_TRUE(waitUntil([&] { return delegate.recoveryTask() && delegate.recoveryTask()->isFinished(); }));
    // A later attempt would start within a second and a half, after the one-second restart pause.
    EXPECT_FALSE(waitUntil([&] { return !delegate.recoveryTask()->isFinished() || capture_->readinessChecks > 2; },
                           std::chrono::milliseconds(1500)));
    EXPECT_TRUE(delegate.recoveryTask()->isFinished()) << "no later attempt was scheduled";
    EXPECT_EQ(capture_->stops, 0);
    EXPECT_TRUE(capture_->parks.empty());
    EXPECT_EQ(capture_->readinessChecks, 2) << "the Start's and the one reconnect's: no further attempt asked";
    EXPECT_EQ(helper().launches(), 1);
    EXPECT_TRUE(delegate.state().enabled);
    EXPECT_EQ(delegate.state().phase, "unavailable");
}

TEST_F(AccessControlTest, QuitEndsTheEventLoopWhenTheIdleSleepHoldCannotBeReleased) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    // Both releases fail: the one turning access off and the one at termination.
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "powerAssertionRelease", sim::FaultEffect::fail, -536870201, 0, 2);
    });
    delegate.quit();
    ASSERT_TRUE(waitUntil([&] { return loopEnds_ == 1; }));
    EXPECT_TRUE(application_.hasTerminated());
}

TEST_F(AccessControlTest, QuitEndsTheEventLoopWhenTheSimulatedMacThrowsOnTheRelease) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    // A script the simulated Mac refuses makes every release throw from the
    // Mac itself instead of returning a failed status.
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "powerAssertionRelease", sim::FaultEffect::mutate,
                              json::array({{{"command", "noSuchCommand"}}}));
    });
    const auto helperProcess = delegate.transport().helperProcess();
    ASSERT_TRUE(helperProcess.has_value());
    const std::optional<platform::MainTask> refresh = delegate.permissionTimerForTesting();
    ASSERT_TRUE(refresh.has_value());
    delegate.quit();
    ASSERT_TRUE(waitUntil([&] { return loopEnds_ == 1; }));
    EXPECT_TRUE(application_.hasTerminated());
    // The termination's own clean-up goes on after the release's error.
    EXPECT_TRUE(waitUntil([&] { return ::kill(*helperProcess, 0) == -1 && errno == ESRCH; }))
        << "the helper was ended and reaped";
    EXPECT_EQ(audio_->retirements, 2) << "once by turning access off, once by terminating";
    EXPECT_TRUE(waitUntil([&] { return refresh->isFinished(); })) << "the permission timer ended, so it never fires again";
}

// Quitting tells the website that access is off and waits for that notice:
// nothing of the quit after the capture stop happens until it is answered.
TEST_F(AccessControlTest, QuitWaitsForTheWebsiteToHearThatAccessIsOff) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    WebsiteDouble::Reply held;
    held.hold = true;
    site().script("/api/device/disabled", held);
    const size_t notices = site().requestCount("/api/device/disabled");
    delegate.quit();
    // The quit's task was queued right behind the notice's, which sends this request: it has run by now.
    ASSERT_TRUE(waitUntil([&] { return site().requestCount("/api/device/disabled") > notices; }));
    EXPECT_EQ(capture_->stops, 1);
    EXPECT_EQ(audio_->checks, 0) << "the quit went on before the website answered";
    EXPECT_EQ(loopEnds_, 0);
    site().releaseHeldReplies();
    ASSERT_TRUE(waitUntil([&] { return loopEnds_ == 1; }));
    EXPECT_EQ(audio_->checks, 1);
    EXPECT_TRUE(application_.hasTerminated());
}

// The failed session's cleanup brought a compatibility app to the front: the
// app the owner had there is brought back and kept.
TEST_F(AccessControlTest, AFailedSessionsCleanupGivesTheFrontBackToTheOwnersApp) {
    int32_t editor = 0;
    int32_t capCut = 0;
    simulatedMac().transact([&](sim::SimState& state) {
        editor = SimScenario::addApp(state, "Editor");
        capCut =
            SimScenario::addKnownApp(state, "com.lemon.lvoverseas", "CapCut", "/Applications/CapCut.app/Contents/MacOS/CapCut");
        state.activateApp(editor);
    });
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    capture_->onStop = [this, capCut] { simulatedMac().transact([capCut](sim::SimState& state) { state.activateApp(capCut); }); };
    delegate.handle(json{{"event", "transport-security-failure"}});
    EXPECT_EQ(delegate.state().ownerSpace, VTCurrentSpace(platform::DisplayServices::mainDisplayID()));
    EXPECT_NE(delegate.state().ownerSpace, 0u);
    const std::vector<int64_t> heldInFront{11, 0, 0, 7040};
    ASSERT_TRUE(
        waitUntil([&] { return std::find(capture_->rows.begin(), capture_->rows.end(), heldInFront) != capture_->rows.end(); }));
    EXPECT_EQ(capture_->stops, 1);
    EXPECT_EQ(simulatedMac().read().frontmostPid(), editor);
    capture_->onStop = nullptr;
}

// An app the owner brings to the front during a session has its
// accessibility switched on, and the outcome reaches the trail; an app the
// workspace names without a process gets neither the switch nor the hint.
TEST_F(AccessControlTest, AnAppActivatedInASessionIsSwitchedOnAndNoted) {
    platform::UserDefaults::standard().setBool(DiagnosticPreference::key, true);
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    beginSession(delegate, platform::Clock::current().wallMilliseconds() + 60'000);
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
    QThreadPool::globalInstance()->waitForDone();
    const auto hints = [&] {
        std::vector<json> found;
        for (const auto& message : appMessages(5)) {
            if (message.value("type", "") == "input-focus") found.push_back(message);
        }
        return found.size();
    };
    ASSERT_TRUE(waitUntil([&] { return hints() == 1; })) << "the start's own hint";
    const VirtualTime virtualTime(clock());
    const int64_t sequence = delegate.captureDiagnostics().trail().sequence();

    // A front app without a process, then an Electron app supporting only the fallback attribute.
    constexpr uint32_t kNoProcessReads = 1'000'000;
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "frontmostApplication", sim::FaultEffect::returnValue,
                              json{{"bundleIdentifier", "com.example.NoProcess"}}, 0, kNoProcessReads);
    });
    // Two reads of the front app: the first one's answer has been acted on when the second is made.
    ASSERT_TRUE(waitUntil([&] {
        const auto faults = simulatedMac().read().faults;
        return !faults.empty() && faults.front().count <= kNoProcessReads - 2;
    }));
    const int32_t electron = simulatedMac().transact([](sim::SimState& state) {
        state.faults.clear();
        const int32_t pid = SimScenario::addApp(state, "Electron");
        sim::InterfaceTree::record(state, pid).appAttributes["AXEnhancedUserInterface"] = false;
        state.activateApp(pid);
        return pid;
    });
    const std::vector<std::vector<int64_t>> switched{{11, 0, -platform::AXError::attributeUnsupported, 7111}, {11, 0, 0, 7112}};
    ASSERT_TRUE(waitUntil([&] { return trailRowsSince(sequence) == switched; }));
    EXPECT_EQ(input::ChromiumAccessibility::shared().enhancedProcesses().count(electron), 1u);
    // The Electron app's hint is due 0.6 s after its activation, and one for
    // the app without a process would have been due before it: past both,
    // each has been handed to the transport once its pause has ended.
    clock().advance(std::chrono::milliseconds(700));
    ASSERT_TRUE(waitUntil([&] {
        const auto delays = clock().pendingDelays();
        return std::all_of(delays.begin(), delays.end(), [](auto delay) { return delay.count() > 0; });
    }));
    // A text input without a deadline is answered at once, after what was handed over before it.
    delegate.handle(json{{"event", "input"},
                         {"session", kSession},
                         {"input", {{"type", "text"}, {"operationId", "after-the-hints"}, {"text", "x"}}}});
    ASSERT_TRUE(waitUntil([&] {
        const auto results = appMessages(4);
        return std::any_of(results.begin(), results.end(),
                           [](const json& result) { return result.value("operationId", "") == "after-the-hints"; });
    }));
    EXPECT_EQ(hints(), 2u) << "the start's and the Electron app's";
}

// A start held before its admission leaves the session's display recovery
// as the last failure set it: the reconnect after the session ends asks
// the readiness check for no virtual display.
TEST_F(AccessControlTest, AStartEndedBeforeItsAdmissionKeepsTheRecoveryToTheOriginalDisplay) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = startReady();
    capture_->refusesStart = true;
    beginSession(delegate, platform::Clock::current().wallMilliseconds() + 60'000);
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "unavailable"; }));
    ASSERT_TRUE(delegate.state().displayRecovery.originalOnly);
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }));

    capture_->refusesStart = false;
    capture_->holdAdmission = true;
    beginSession(delegate, platform::Clock::current().wallMilliseconds() + 60'000);
    ASSERT_TRUE(waitUntil([&] { return capture_->starts.size() == 2; }));
    const size_t asked = capture_->readinessRequests.size();
    delegate.handle(json{{"event", "transport-exit"}});
    EXPECT_TRUE(delegate.state().displayRecovery.originalOnly);
    ASSERT_TRUE(waitUntil([&] { return capture_->readinessRequests.size() == asked + 1; }));
    EXPECT_EQ(capture_->readinessRequests.back(), std::optional<bool>(false));
    EXPECT_TRUE(delegate.state().displayRecovery.originalOnly);
    capture_->holdAdmission = false;
}

}  // namespace
}  // namespace vantoro::testing
