#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/access/ScreenLockJournal.h"
#include "native/App/canvas/CaptureCanvasTransitionGate.h"
#include "native/App/canvas/EmptyCompatibilitySpace.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/DiagnosticFailureFile.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/diagnostics/NumericDiagnosticTrail.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/session/CaptureStartTiming.h"
#include "native/App/shell/session/ControllerCaptureStop.h"
#include "native/App/shell/session/ControllerSessionCapture.h"
#include "native/App/transport/Transport.h"
#include "platform/files/Directories.h"
#include "platform/files/UserDefaults.h"
#include "platform/sim/ScreenPicture.h"
#include "tests/app/input/InterfaceScenario.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/app/pairing/WebsitePairing.h"
#include "tests/app/pairing/WebsiteTest.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/shell/PairedMac.h"
#include "tests/app/shell/SilentAudio.h"
#include "tests/app/shell/ViewerChild.h"
#include "tests/app/shell/ViewerSession.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HeldSystemClock.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/SimScenario.h"
#include "tests/support/SimTool.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using nlohmann::json;
using shell::AppDelegate;

constexpr const char* kFirstRequest = "request-first-0123456789";
constexpr const char* kResizeRequest = "request-resize-0123456789";
constexpr const char* kFieldRequest = "request-field-0123456789";
constexpr const char* kButtonRequest = "request-button-0123456789";
constexpr const char* kCycleRequest = "request-cycle-0123456789";
// An input deadline far beyond any test's uptime.
constexpr double kFarDeadline = 1e9;

// A browser session of the helper double with the application's real
// capture controller streaming the simulated Mac's main display. The
// capture mutes the Mac through its local audio guard, a child of the
// built application, so the double's bundle carries the built executable.
// Real time, for the website double, that stands still while the guard
// waits for its child, as the virtual clock of the other capture suites does.
class SessionCaptureTest : public WebsiteTest {
protected:
    void SetUp() override {
        WebsiteTest::SetUp();
        platform::Clock::setCurrent(&heldClock_);
        KeyringSession::shared();
        IdentityStore::remove();
        helper_ = std::make_unique<HelperDouble>(home() / "bundle" / "Vantoro.app", "0.1.119");
        std::filesystem::create_directories(helper_->bundle() / "Contents/MacOS");
        std::filesystem::create_symlink(std::filesystem::path(testBundle()) / "Contents/MacOS/VantoroMac",
                                        helper_->bundle() / "Contents/MacOS/VantoroMac");
        setEnvironment("VANTORO_MAIN_BUNDLE", helper_->bundle().string());
        // The private display's start qualifies this host by the bundle's
        // source manifest, which must be a file of its own, as a release has.
        std::filesystem::create_directories(helper_->bundle() / "Contents/Resources");
        std::filesystem::copy_file(std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json",
                                   helper_->bundle() / "Contents/Resources/release-source.json");
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        pairing_ = pairMacWithAccessOff(simulatedMac(), site());
        auto defaults = platform::UserDefaults::standard();
        defaults.setBool(DiagnosticPreference::key, false);
        controller_ = std::make_shared<CaptureController>();
    }

    void TearDown() override {
        if (delegate_) {
            delegate_->stopAccessForLocalTransition();
            waitUntil([&] { return delegateTasksFinished(*delegate_); });
            auto stop = controller_->stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external);
            runTask(std::move(stop));
            delegate_.reset();
            // The transport's stall watchdogs wait until their video record's
            // stall time, and end then: once the clock has passed the stall
            // time of the last record the transport took, and the timers due
            // by then have run, none is left for the next case.
            const double due = heldClock_.uptimeSeconds() + Transport::stallAfterSeconds;
            waitUntil([&] { return heldClock_.uptimeSeconds() > due; });
            QCoreApplication::processEvents();
        }
        // Its queues drain and its input monitors end while the case's
        // simulated Mac and home are still there.
        controller_.reset();
        IdentityStore::remove();
        WebsiteTest::TearDown();
    }

    AppDelegate& launch() {
        auto session = std::make_shared<shell::ControllerSessionCapture>(controller_);
        delegate_ = std::make_unique<AppDelegate>(
            application_, shell::ShellServices{std::make_shared<shell::ControllerCaptureStop>(controller_),
                                               std::make_shared<SilentAudio>(), nullptr, nullptr, session});
        delegate_->mainWindow().controls().pairingWebsite->setText(QString::fromStdString(site().origin()));
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        return *delegate_;
    }

    // The helper double lets the browser connect, asks for `display` and then
    // sends each of `inputs` once its marker file exists ("input-<n>").
    AppDelegate& connect(const json& display, const std::vector<json>& inputs = {}) {
        std::vector<json> events;
        for (const auto& input : inputs) {
            events.push_back(
                json{{"event", "input"}, {"session", kViewerSessionID}, {"inputDeadlineUptime", kFarDeadline}, {"input", input}});
        }
        return connectWithEvents(display, events);
    }
    // The same with whole helper events of the session.
    AppDelegate& connectWithEvents(const json& display, const std::vector<json>& events) {
        const int64_t until = platform::Clock::current().wallMilliseconds() + 600'000;
        std::vector<std::string> lines{
            "emit " + json{{"event", "coordinator-ready"}}.dump(),
            "emit " +
                json{{"event", "start"}, {"session", kViewerSessionID}, {"offerUntil", until}, {"display", display}}.dump()};
        for (size_t index = 0; index < events.size(); ++index) {
            lines.push_back("await-file " + helper_->marker("input-" + std::to_string(index)).string());
            lines.push_back("emit " + events[index].dump());
        }
        helper_->script(lines, 1);
        auto& delegate = launch();
        delegate.enable();
        EXPECT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; })) << statusTrail();
        return delegate;
    }

    void sendInput(size_t index) { helper_->touch("input-" + std::to_string(index)); }

    // The records of the screen-lock journal, one a line.
    static std::vector<json> lockJournal() {
        std::vector<json> read;
        std::ifstream in(*ScreenLockJournal::directory() / ScreenLockJournal::fileName);
        std::string line;
        while (std::getline(in, line)) read.push_back(json::parse(line));
        return read;
    }

    // The JSON messages of record `kind` the helper received in its first launch.
    std::vector<json> messages(int kind) const { return helper_->messages(1, kind); }
    std::vector<json> appMessages(const std::string& type) const {
        std::vector<json> found;
        for (auto& message : messages(5)) {
            if (message.value("type", "") == type) found.push_back(message);
        }
        return found;
    }

    // Keeps every status line seen while waiting: a session failure's
    // sentence is soon replaced by the reconnect's.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return testing::waitUntil(
            [&] {
                if (delegate_ && (statuses_.empty() || statuses_.back() != status())) statuses_.push_back(status());
                return done();
            },
            limit);
    }

    // The canvas gate could release a transition only from its third sample
    // after its calm period: this waits until the clock is past that period,
    // then for that many samples the canvas monitor judged (each leaves its
    // evidence, cleared here before the next). No transition can have come
    // from the monitor before then.
    void waitForSamplesPastCalm(AppDelegate& delegate) {
        const double calmEnds = delegate.sessionCanvas().gate().lastChange + CaptureCanvasTransitionGate::calmAfterChange;
        ASSERT_TRUE(waitUntil([&] { return platform::Clock::current().uptimeSeconds() > calmEnds; }));
        auto& geometry = controller_->geometry();
        for (int64_t sample = 0; sample < CaptureCanvasTransitionGate::releasedAfter; ++sample) {
            geometry.noteCanvasEvidence(json::object());
            ASSERT_TRUE(waitUntil([&] { return !geometry.activeCanvasEvidence().empty(); }))
                << "the canvas monitor judged no sample";
        }
    }

    // The viewer program without its window on the relaying helper double,
    // and the application with access on, until the viewer's session is connected.
    AppDelegate& connectViewer(std::unique_ptr<ViewerChild>& viewer) {
        helper_->script({"relay", "emit " + json{{"event", "coordinator-ready"}}.dump()});
        auto socket = helper_->helper();
        socket += ".relay";
        viewer = std::make_unique<ViewerChild>(testBinaryDir() + "/tests/doubles/session-viewer", simToolPath(), socket, home());
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(socket) || viewer->finished(); })) << viewer->said();
        EXPECT_FALSE(viewer->finished()) << viewer->said();
        auto& delegate = launch();
        delegate.enable();
        EXPECT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; })) << statusTrail() << viewer->said();
        return delegate;
    }

    // The browser's stop ends the session: the capture stops and the helper's
    // next launch, with no viewer to relay to, reports ready.
    void stopViewer(ViewerChild& viewer, AppDelegate& delegate) {
        viewer.command("stop");
        ASSERT_TRUE(waitUntil([&] { return viewer.finished(); })) << viewer.said();
        EXPECT_EQ(viewer.exitCode(), 0);
        ASSERT_TRUE(waitUntil([&] { return helper_->launches() == 2 && delegate.state().phase == "ready"; }))
            << "helper launches " << helper_->launches() << ", phase " << delegate.state().phase << "\n"
            << statusTrail();
        EXPECT_EQ(status(), "Ready for " + delegate.browserLabel() + ". Choose Connect in that browser.");
    }

    std::string status() const { return delegate_->mainWindow().status().text().toStdString(); }
    // The status lines seen so far, one a line.
    std::string statusTrail() const {
        std::string trail;
        for (const auto& line : statuses_) trail += line + "\n";
        return trail;
    }

    HeldSystemClock heldClock_;
    shell::SharedApplication application_{[] {}};
    std::shared_ptr<CaptureController> controller_;
    std::unique_ptr<HelperDouble> helper_;
    std::unique_ptr<AppDelegate> delegate_;
    HostConfiguration pairing_;
    std::vector<std::string> statuses_;
};

json mainDisplay(const char* requestId, int64_t scale) {
    return json{{"virtual", false}, {"scale", scale}, {"width", 1280}, {"height", 800}, {"requestId", requestId}};
}

json privateDisplay(const char* requestId) {
    return json{{"virtual", true}, {"scale", 2}, {"width", 1280}, {"height", 720}, {"requestId", requestId}};
}

TEST_F(SessionCaptureTest, AStartStreamsTheMainDisplayAndAResizeIsAnsweredByItsOwnTransition) {
    // The numeric trail records: the start's timing rows are read from it.
    platform::UserDefaults::standard().setBool(DiagnosticPreference::key, true);
    json resize = mainDisplay(kResizeRequest, 1);
    resize["type"] = "resize";
    auto& delegate = connect(mainDisplay(kFirstRequest, 2), {resize});
    EXPECT_EQ(status(), "Remote control active from " + delegate.browserLabel() + ". STOP access ends screen, audio and input.");
    const auto videoRecords = [&] {
        size_t count = 0;
        for (const auto& record : helper_->records(1)) count += record.at("kind") == 1 ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return messages(3).size() == 1 && videoRecords() > 0; }))
        << "the viewer is told the display is ready and the video reaches the helper";
    const auto preparing = appMessages("display-preparing");
    ASSERT_EQ(preparing.size(), 1u);
    const json ready = messages(3)[0];
    EXPECT_EQ(ready.at("session"), kViewerSessionID);
    EXPECT_EQ(ready.at("requestId"), kFirstRequest);
    EXPECT_EQ(ready.at("transitionId"), preparing[0].at("transitionId"));
    EXPECT_EQ(ready.at("virtual"), false);
    EXPECT_EQ(ready.at("localAudioMuted"), true);
    EXPECT_EQ(ready.size(), 22u);
    EXPECT_GT(ready.at("pixelWidth").get<int64_t>(), 0);
    EXPECT_EQ(appMessages("mac-screen-state").size(), 1u) << "a started session learns the screen's state";
    EXPECT_FALSE(delegate.canvasMonitor()) << "the physical display has no canvas to watch";

    const auto resizedAt = std::chrono::steady_clock::now();
    sendInput(0);
    ASSERT_TRUE(waitUntil([&] { return messages(3).size() == 2; }));
    const auto resizeTook =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - resizedAt).count();
    const auto transitions = appMessages("display-preparing");
    ASSERT_EQ(transitions.size(), 2u);
    EXPECT_NE(transitions[1].at("transitionId"), transitions[0].at("transitionId"));
    const json resized = messages(3)[1];
    EXPECT_EQ(resized.at("transitionId"), transitions[1].at("transitionId"));
    EXPECT_EQ(resized.at("requestId"), kResizeRequest);
    EXPECT_EQ(delegate.sessionCanvas().displayRequest().at("scale"), 1);
    EXPECT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));

    // The resize's start timed the wait for the start before it, then its
    // stop and admission: each row the milliseconds since the mark before.
    enum Column { ms = 1, stage = 4, duration = 5, arg0 = 6, arg1 = 7 };
    std::vector<NumericDiagnosticTrail::Row> timing;
    for (const auto& row : controller_->numericTrail().rows()) {
        if (row[stage] == shell::CaptureStartTiming::stage && row[arg1] > 100) timing.push_back(row);
    }
    ASSERT_GE(timing.size(), 2u);
    const auto& waited = timing[timing.size() - 2];
    const auto& admitted = timing.back();
    EXPECT_EQ(waited[arg1], 101);
    EXPECT_EQ(admitted[arg1], 102);
    EXPECT_EQ(admitted[arg0], 0);
    EXPECT_NEAR(admitted[duration], admitted[ms] - waited[ms], 2) << "the admission's time runs from the previous mark";
    EXPECT_LE(waited[duration] + admitted[duration], resizeTook);
}

TEST_F(SessionCaptureTest, AFocusRequestIsAnsweredEditableOnAFieldAndNotOnAButton) {
    simulatedMac().transact([](sim::SimState& state) { InterfaceScenario::build(state); });
    // Points on the 1512 x 982 main display, normalised.
    const json onField{{"type", "focus"}, {"requestId", kFieldRequest}, {"x", 200.0 / 1511}, {"y", 160.0 / 981}};
    const json onButton{{"type", "focus"}, {"requestId", kButtonRequest}, {"x", 160.0 / 1511}, {"y", 260.0 / 981}};
    connect(mainDisplay(kFirstRequest, 2), {onField, onButton});
    sendInput(0);
    sendInput(1);
    const auto answers = [&] {
        std::vector<json> found;
        for (auto& message : appMessages("input-focus")) {
            if (message.at("requestId") != "") found.push_back(message);
        }
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return answers().size() == 2; }));
    for (const auto& answer : answers()) {
        EXPECT_EQ(answer.at("session"), kViewerSessionID);
        EXPECT_EQ(answer.at("afterClick"), false);
        EXPECT_EQ(answer.at("editable"), answer.at("requestId") == kFieldRequest) << answer.dump();
    }
}

TEST_F(SessionCaptureTest, ALockIsJournalledPrivatelyAndARemoteKeyMakesTheUnlockRemote) {
    const json key{{"type", "key"}, {"code", "KeyA"}, {"down", true}};
    // Answered after the key was handled: the helper's events keep their order.
    const json focus{{"type", "focus"}, {"requestId", kFieldRequest}};
    auto& delegate = connect(mainDisplay(kFirstRequest, 2), {key, focus});
    const auto directory = *ScreenLockJournal::directory();
    const auto file = directory / ScreenLockJournal::fileName;
    const auto screenStates = [&] { return appMessages("mac-screen-state").size(); };
    const size_t before = screenStates();
    simulatedMac().transact([](sim::SimState& state) { state.screenLocked = true; });
    ASSERT_TRUE(waitUntil([&] { return lockJournal().size() == 1 && screenStates() == before + 1; }));
    EXPECT_EQ(lockJournal()[0].at("event"), "locked");
    EXPECT_EQ(lockJournal()[0].at("connected"), true);
    EXPECT_EQ(appMessages("mac-screen-state").back().at("locked"), true);
    struct stat status {};
    ASSERT_EQ(::stat(directory.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A remote key, then the unlock: the remote user ended the lock.
    sendInput(0);
    sendInput(1);
    ASSERT_TRUE(waitUntil([&] {
        return !appMessages("input-focus").empty() && appMessages("input-focus").back().at("requestId") == kFieldRequest;
    }));
    simulatedMac().transact([](sim::SimState& state) { state.screenLocked = false; });
    ASSERT_TRUE(waitUntil([&] { return lockJournal().size() == 2; }));
    EXPECT_EQ(lockJournal()[1].at("event"), "unlocked");
    EXPECT_EQ(lockJournal()[1].at("source"), "remote");
    EXPECT_TRUE(delegate.state().enabled);
}

TEST_F(SessionCaptureTest, SleepingDisplaysAreJournalledAndToldAndAResumeRepeatsTheScreenState) {
    const json resumed{{"event", "resumed"}, {"session", kViewerSessionID}};
    connectWithEvents(mainDisplay(kFirstRequest, 2), {resumed});
    const auto activity = [&] {
        size_t count = 0;
        for (const auto& assertion : simulatedMac().read().powerAssertions) count += assertion.type == "UserIsActive" ? 1 : 0;
        return count;
    };
    EXPECT_EQ(activity(), 1u) << "a session start wakes the displays";
    const auto states = [&] { return appMessages("mac-screen-state"); };
    const size_t before = states().size();
    simulatedMac().transact([](sim::SimState& state) {
        state.addFault(sim::FaultRule{"screensAsleep", 0, 1'000'000, sim::FaultEffect::returnValue, true});
    });
    ASSERT_TRUE(waitUntil([&] { return lockJournal().size() == 1 && states().size() == before + 1; }));
    EXPECT_EQ(lockJournal()[0].at("event"), "display");
    EXPECT_EQ(lockJournal()[0].at("displayAsleep"), true);
    EXPECT_EQ(lockJournal()[0].at("locked"), false);
    EXPECT_EQ(lockJournal()[0].at("connected"), true);
    EXPECT_EQ(states().back().at("displayAsleep"), true);

    simulatedMac().transact([](sim::SimState& state) {
        std::erase_if(state.faults, [](const auto& rule) { return rule.operation == "screensAsleep"; });
    });
    ASSERT_TRUE(waitUntil([&] { return lockJournal().size() == 2 && states().size() == before + 2; }));
    EXPECT_EQ(lockJournal()[1].at("event"), "display");
    EXPECT_EQ(lockJournal()[1].at("displayAsleep"), false);

    const size_t frontApps = appMessages("front-app").size();
    sendInput(0);
    ASSERT_TRUE(waitUntil([&] { return states().size() == before + 3; })) << "a resumed viewer learns the screen's state";
    EXPECT_EQ(states().back().at("displayAsleep"), false);
    EXPECT_TRUE(waitUntil([&] { return appMessages("front-app").size() == frontApps + 1; }));
    EXPECT_EQ(activity(), 1u) << "the forced wake declares with the same assertion";
}

TEST_F(SessionCaptureTest, AWindowCycleIsAnsweredWithItsOutcome) {
    LayoutMac mac(simulatedMac());
    const uint32_t mail = mac.openWindow(mac.addApp("Mail"));
    mac.focus(mail);
    const json cycle{{"type", "window-cycle"}, {"requestId", kCycleRequest}};
    connect(mainDisplay(kFirstRequest, 2), {cycle});
    sendInput(0);
    ASSERT_TRUE(waitUntil([&] { return !appMessages("window-cycle-result").empty(); }));
    const json result = appMessages("window-cycle-result")[0];
    EXPECT_EQ(result, (json{{"type", "window-cycle-result"},
                            {"session", kViewerSessionID},
                            {"requestId", kCycleRequest},
                            {"status", "changed"}}));
    EXPECT_TRUE(mac.window(mail).fullscreen) << "the window was cycled onto the whole screen";
}

// A fresh session that asks for the private display is shown the physical
// display first; once the Mac is calm the private display is restored.
TEST_F(SessionCaptureTest, AFreshPrivateDisplaySessionRestoresItsFitAfterTheFirstPicture) {
    auto& delegate = connect(privateDisplay(kFirstRequest));
    const auto ready = [&] { return messages(3); };
    ASSERT_TRUE(waitUntil([&] { return !ready().empty(); }));
    EXPECT_EQ(ready()[0].at("virtual"), false) << "the first picture is the physical display";
    EXPECT_EQ(ready()[0].at("requestId"), kFirstRequest);

    ASSERT_TRUE(waitUntil([&] { return ready().size() == 2 && delegate.state().phase == "connected"; })) << statusTrail();
    const json restored = ready()[1];
    EXPECT_EQ(restored.at("virtual"), true);
    EXPECT_EQ(restored.at("layoutChanged"), true);
    EXPECT_EQ(restored.at("requestId"), "") << "the restore answers no viewer request";
    EXPECT_EQ(delegate.sessionCanvas().displayRequest().at("virtual"), true);
    EXPECT_FALSE(delegate.sessionCanvas().fitRestore().pending);
    EXPECT_EQ(status(), "Remote control active from " + delegate.browserLabel() + ". STOP access ends screen, audio and input.");

    // The private display runs the canvas monitor; an app in front whose
    // canvas is the one in force changes nothing over several of its ticks.
    ASSERT_TRUE(delegate.canvasMonitor());
    const size_t preparing = appMessages("display-preparing").size();
    const int64_t attempts = delegate.sessionCanvas().gate().attempts;
    ASSERT_NO_FATAL_FAILURE(waitForSamplesPastCalm(delegate));
    EXPECT_EQ(delegate.sessionCanvas().gate().attempts, attempts);
    EXPECT_FALSE(delegate.canvasMonitor()->isFinished());
    EXPECT_EQ(appMessages("display-preparing").size(), preparing);
    EXPECT_EQ(ready().size(), 2u);
}

// The private display was sized to keep a compatibility app's picture whole;
// when the owner brings an ordinary app to the front, the canvas monitor
// announces the change and, once the canvas gate releases it, restarts the
// capture with the canvas the viewer asked for.
TEST_F(SessionCaptureTest, AnOrdinaryAppReplacingACompatibilityAppInFrontGetsTheRequestedCanvas) {
    LayoutMac mac(simulatedMac());
    const int32_t blender = mac.change([](sim::SimState& state) {
        return SimScenario::addKnownApp(state, "org.blenderfoundation.blender", "Blender",
                                        "/Applications/Blender.app/Contents/MacOS/Blender");
    });
    // A floating panel is no window a CapCut refresh acts on: the start only
    // plans a canvas that keeps the app's source size.
    const uint32_t panel = mac.change([&](sim::SimState& state) {
        return SimScenario::addWindow(state, blender, {state.display(LayoutMac::kDisplay)->currentSpace}, {200, 150, 900, 600},
                                      "AXFloatingWindow");
    });
    mac.focus(panel);
    auto& delegate = connect(privateDisplay(kFirstRequest));
    const auto ready = [&] { return messages(3); };
    ASSERT_TRUE(waitUntil([&] { return ready().size() == 1 && delegate.canvasMonitor(); })) << statusTrail();
    EXPECT_EQ(ready()[0].at("virtual"), true) << "a compatibility app in front is streamed on the private display at once";
    ASSERT_TRUE(controller_->geometry().canvasPlan());

    const size_t preparing = appMessages("display-preparing").size();
    const uint32_t mail = mac.change([](sim::SimState& state) {
        const int32_t pid = SimScenario::addApp(state, "Mail");
        return SimScenario::addWindow(state, pid, {state.mainDisplay()->currentSpace}, {240, 180, 800, 500});
    });
    mac.focus(mail);
    ASSERT_TRUE(waitUntil([&] { return ready().size() == 2 && delegate.state().phase == "connected"; })) << statusTrail();
    const auto transitions = appMessages("display-preparing");
    ASSERT_EQ(transitions.size(), preparing + 2) << "the monitor's announcement, then the restart's preparation";
    const json restarted = ready()[1];
    EXPECT_EQ(restarted.at("transitionId"), transitions.back().at("transitionId"));
    EXPECT_EQ(restarted.at("requestId"), "") << "the monitor's restart answers no viewer request";
    EXPECT_EQ(restarted.at("layoutChanged"), true);
    EXPECT_EQ(restarted.at("virtual"), true);
    EXPECT_FALSE(controller_->geometry().canvasPlan()) << "the ordinary app gets the canvas the viewer asked for";
    EXPECT_EQ(delegate.sessionCanvas().gate().attempts, 1);
    EXPECT_FALSE(delegate.sessionCanvas().gate().held);

    // The new canvas is the one in force for the app in front: the new monitor leaves it be.
    ASSERT_TRUE(delegate.canvasMonitor());
    ASSERT_NO_FATAL_FAILURE(waitForSamplesPastCalm(delegate));
    EXPECT_EQ(delegate.sessionCanvas().gate().attempts, 1);
    EXPECT_FALSE(delegate.canvasMonitor()->isFinished());
    EXPECT_EQ(appMessages("display-preparing").size(), transitions.size());
    EXPECT_EQ(ready().size(), 2u);
}

// A session that starts on a locked Mac keeps its restore for the unlock.
TEST_F(SessionCaptureTest, ARestoreRecordedWhileLockedWaitsForTheUnlock) {
    simulatedMac().transact([](sim::SimState& state) { state.screenLocked = true; });
    auto& delegate = connect(privateDisplay(kFirstRequest));
    const auto ready = [&] { return messages(3); };
    ASSERT_TRUE(waitUntil([&] { return !ready().empty(); }));
    EXPECT_EQ(ready()[0].at("virtual"), false);
    ASSERT_TRUE(delegate.sessionCanvas().fitRestore().pending);
    EXPECT_EQ(delegate.sessionCanvas().fitRestore().pending->trigger, PhysicalFitRestore::Trigger::unlock);
    // Nothing happens while locked: no wait for a calm moment runs (the lock
    // ends it, or lets none begin; the unlock schedules the next), and no
    // capture start either.
    ASSERT_TRUE(waitUntil([&] { return !delegate.sessionLifecycle().fitRestoreTask() && delegateTasksFinished(delegate); }));
    EXPECT_EQ(ready().size(), 1u);
    EXPECT_TRUE(delegate.sessionCanvas().fitRestore().pending);

    simulatedMac().transact([](sim::SimState& state) { state.screenLocked = false; });
    ASSERT_TRUE(waitUntil([&] { return ready().size() == 2 && delegate.state().phase == "connected"; })) << statusTrail();
    EXPECT_EQ(ready()[1].at("virtual"), true);
    EXPECT_EQ(delegate.sessionCanvas().displayRequest().at("virtual"), true);
}

// Control+Right that lands on the empty full-screen Space CapCut left
// behind: the application steps on by itself, back from the last Space.
TEST_F(SessionCaptureTest, AStepOntoAnEmptyCompatibilitySpaceIsSteppedOver) {
    LayoutMac mac(simulatedMac());
    const int32_t capCut = mac.change([](sim::SimState& state) {
        return SimScenario::addKnownApp(state, "com.lemon.lvoverseas", "CapCut",
                                        "/Applications/CapCut.app/Contents/MacOS/CapCut");
    });
    const uint32_t editor = mac.openWindow(capCut);
    mac.requestFullScreen(editor);
    ASSERT_TRUE(waitUntil([&] { return mac.window(editor).fullscreen; }));
    const uint64_t desktop = testing::SimScenario::spacesOf(simulatedMac().read(), LayoutMac::kDisplay).front();
    // The editor went back to the desktop; its full-screen Space, the last one, stays current and empty.
    mac.change([&](sim::SimState& state) { state.moveWindowToSpace(editor, desktop); });
    const auto arrows = [&](uint32_t keyCode) {
        size_t count = 0;
        for (const auto& event : simulatedMac().read().hid.log) count += event.keyCode == keyCode ? 1 : 0;
        return count;
    };
    constexpr uint32_t kArrowLeft = 123;
    constexpr uint32_t kArrowRight = 124;
    const json controlDown{{"type", "key"}, {"code", "ControlLeft"}, {"down", true}};
    const json rightDown{{"type", "key"}, {"code", "ArrowRight"}, {"down", true}};
    connect(mainDisplay(kFirstRequest, 2), {controlDown, rightDown});
    // The viewer's keys count once the display is ready: while the start
    // still holds the owner's app in front, the source transition refuses them.
    ASSERT_TRUE(waitUntil([&] { return !messages(3).empty() && !delegate_->sessionLifecycle().sourceTransitionPending(); }));
    sendInput(0);
    sendInput(1);
    ASSERT_TRUE(waitUntil([&] { return arrows(kArrowRight) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return arrows(kArrowLeft) == 2; })) << "an automatic press, down and up";
    // The simulated Mac stays on the empty Space: two more steps follow, and no fourth.
    ASSERT_TRUE(waitUntil([&] { return arrows(kArrowLeft) == 6; }));
    // A fourth check would have been timed as the third step was pressed;
    // a timer of the same delay started after that fires after it.
    bool fourthCheckDue = false;
    QObject context;
    QTimer::singleShot(EmptyCompatibilitySpace::checkDelay, &context, [&] { fourthCheckDue = true; });
    ASSERT_TRUE(waitUntil([&] { return fourthCheckDue; }));
    EXPECT_EQ(arrows(kArrowLeft), 6u);
    EXPECT_EQ(arrows(kArrowRight), 1u);
}

// A preview build whose session start cannot find its display: the start's
// primary failure is kept as a private numeric file, with diagnostics off
// leaving no trail behind.
TEST_F(SessionCaptureTest, APreviewStartFailingAtReadinessLeavesItsPrimaryFailureFile) {
    const auto plist = helper_->bundle() / "Contents/Info.plist";
    std::string bytes = fileBytes(plist);
    const std::string built = "<string>com.vantoro.mac</string>";
    ASSERT_NE(bytes.find(built), std::string::npos);
    bytes.replace(bytes.find(built), built.size(),
                  std::string("<string>") + CaptureController::previewBundleIdentifier + "</string>");
    std::ofstream(plist, std::ios::trunc) << bytes;
    simulatedMac().transact([](sim::SimState& state) {
        state.addFault(sim::FaultRule{"screenCaptureShareableContent", 0, 1'000'000, sim::FaultEffect::returnValue,
                                      json{{"displays", json::array()}}});
    });
    const int64_t until = platform::Clock::current().wallMilliseconds() + 600'000;
    helper_->script(
        {"emit " + json{{"event", "coordinator-ready"}}.dump(), "emit " + json{{"event", "start"},
                                                                               {"session", kViewerSessionID},
                                                                               {"offerUntil", until},
                                                                               {"display", mainDisplay(kFirstRequest, 2)}}
                                                                              .dump()},
        1);
    launch().enable();
    const auto root = platform::Directories::applicationSupport() / DiagnosticFailureFile::rootName;
    const auto directory = [&] {
        return root / ("run-" + controller_->diagnosticFailureRunForTesting().string() + "-generation-" +
                       std::to_string(controller_->generationForTesting()));
    };
    const auto primary = [&] {
        const auto generation = std::to_string(controller_->generationForTesting());
        return directory() / ("failure-" + std::to_string(::getpid()) + "-" + generation + "-primary.json");
    };
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(primary()); })) << statusTrail();
    const auto file = primary();
    const std::vector<std::pair<std::filesystem::path, unsigned>> modes{
        {file, 0600u}, {file.parent_path(), 0700u}, {root, 0700u}};
    for (const auto& [path, mode] : modes) {
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode) << path;
    }
    const std::string record = fileBytes(file);
    EXPECT_NO_THROW(DiagnosticFailureFile::numeric(record));
    const json failure = json::parse(record).at("primary");
    EXPECT_EQ(failure.at("stage"), 85);
    EXPECT_EQ(failure.at("origin"), 0);
    EXPECT_TRUE(controller_->numericTrail().rows().empty());
}

TEST_F(SessionCaptureTest, TheJournalFollowsNoLinkPlantedInItsPlace) {
    const auto directory = *ScreenLockJournal::directory();
    std::filesystem::create_directories(directory);
    const auto target = home() / "elsewhere.txt";
    std::ofstream(target) << "kept\n";
    std::filesystem::create_symlink(target, directory / ScreenLockJournal::fileName);
    ScreenLockJournal::append({{"event", "locked"}}, directory);
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "kept\n");
}

TEST_F(SessionCaptureTest, AFullJournalMovesToTheOlderGeneration) {
    const auto directory = home() / "journal";
    ScreenLockJournal::append({{"event", "first"}}, directory, 10);
    ScreenLockJournal::append({{"event", "second"}}, directory, 10);
    const auto read = [&](const char* name) {
        std::ifstream in(directory / name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_NE(read(ScreenLockJournal::rotatedName).find("\"first\""), std::string::npos);
    EXPECT_NE(read(ScreenLockJournal::fileName).find("\"second\""), std::string::npos);
    EXPECT_EQ(read(ScreenLockJournal::fileName).find("\"first\""), std::string::npos);
}

// The largest mean difference, over blocks of 16 by 16 pixels and in luma,
// Cb and Cr apart, between a decoded picture and the one expected: a window
// or the pointer's square missing, or drawn elsewhere, shows in its blocks.
double largestBlockDifference(const H264Decoder::Picture& decoded, const platform::PixelBuffer& expected) {
    constexpr int kBlock = 16;
    double largest = 0;
    for (int top = 0; top < decoded.height; top += kBlock) {
        for (int left = 0; left < decoded.width; left += kBlock) {
            std::array<double, 3> sums{};
            int count = 0;
            for (int y = top; y < std::min(top + kBlock, decoded.height); ++y) {
                for (int x = left; x < std::min(left + kBlock, decoded.width); ++x) {
                    const auto seen = decoded.at(x, y);
                    const size_t pair = static_cast<size_t>(y / 2) * expected.chromaStride + 2 * static_cast<size_t>(x / 2);
                    const std::array<int, 3> wanted{(*expected.luma)[static_cast<size_t>(y) * expected.lumaStride + x],
                                                    (*expected.chroma)[pair], (*expected.chroma)[pair + 1]};
                    for (size_t plane = 0; plane < 3; ++plane) sums[plane] += std::abs(seen[plane] - wanted[plane]);
                    ++count;
                }
            }
            for (const double sum : sums) largest = std::max(largest, sum / count);
        }
    }
    return largest;
}

// A plain encoding of flat rectangles stays within a few levels of them.
constexpr double kPictureTolerance = 6;

// Whether the simulated Mac received an event of `type` at the point of the
// main display that the viewer's point (each coordinate 0 to 1) names.
bool received(const sim::SimState& mac, platform::EventType type, double x, double y) {
    const platform::Rect bounds = mac.mainDisplay()->bounds;
    const double pointX = bounds.x + x * (bounds.width - 1);
    const double pointY = bounds.y + y * (bounds.height - 1);
    return std::any_of(mac.hid.log.begin(), mac.hid.log.end(), [&](const sim::PostedEvent& event) {
        return event.type == static_cast<uint32_t>(type) && std::abs(event.x - pointX) < 0.5 && std::abs(event.y - pointY) < 0.5;
    });
}

// The text the simulated Mac's key presses typed.
std::string typedText(const sim::SimState& mac) {
    std::string text;
    for (const auto& event : mac.hid.log) {
        if (event.type == static_cast<uint32_t>(platform::EventType::keyDown)) text += event.text;
    }
    return text;
}

// The viewer program plays the browser through the relaying helper double,
// as scripts/try-session.sh runs it, here without its window: the decoded
// stream is the simulated screen, its click and typed text reach the
// simulated Mac, and its stop leaves the Mac as it was.
TEST_F(SessionCaptureTest, TheViewerThroughTheRelaySeesTheScreenDrivesItAndItsStopRestoresTheMac) {
    const sim::SimState before = simulatedMac().read();
    const uint32_t display = before.mainDisplay()->id;
    const platform::Rect bounds = before.mainDisplay()->bounds;
    std::unique_ptr<ViewerChild> child;
    auto& delegate = connectViewer(child);
    ASSERT_FALSE(HasFailure());
    ViewerChild& viewer = *child;

    // A still screen sends few pictures: wait for one that shows it.
    double difference = 0;
    const auto showsTheScreen = [&](uint64_t after) {
        const auto frame = viewer.frame();
        if (!frame || frame->sequence <= after) return false;
        const auto picture =
            sim::ScreenPicture::of(simulatedMac().read(), display, frame->picture.width, frame->picture.height, true);
        difference = picture ? largestBlockDifference(frame->picture, picture->render()) : 1e9;
        return difference <= kPictureTolerance;
    };
    ASSERT_TRUE(waitUntil([&] { return showsTheScreen(0); })) << "largest block difference " << difference << "\n"
                                                              << viewer.said();

    // A click at a quarter of the width, halfway down.
    const double x = 0.25;
    const double y = 0.5;
    const double pointX = bounds.x + x * (bounds.width - 1);
    const double pointY = bounds.y + y * (bounds.height - 1);
    const uint64_t beforeClick = viewer.frame()->sequence;
    viewer.command("click " + std::to_string(x) + " " + std::to_string(y));
    ASSERT_TRUE(waitUntil([&] {
        const sim::SimState mac = simulatedMac().read();
        return received(mac, platform::EventType::leftMouseDown, x, y) && received(mac, platform::EventType::leftMouseUp, x, y);
    })) << viewer.said();
    ASSERT_TRUE(waitUntil([&] { return showsTheScreen(beforeClick); })) << "largest block difference " << difference;
    // The pointer's square, in the picture's pixels, with a margin for its soft edges.
    const auto frame = viewer.frame();
    const double scale = frame->picture.width / bounds.width;
    const int left = static_cast<int>(std::lround((pointX - bounds.x) * scale)) + 2;
    const int top = static_cast<int>(std::lround((pointY - bounds.y) * scale)) + 2;
    const int side = static_cast<int>(12 * scale) - 4;
    ASSERT_GT(side, 2);
    double pointerLuma = 0;
    for (int row = top; row < top + side; ++row) {
        for (int column = left; column < left + side; ++column) pointerLuma += frame->picture.at(column, row)[0];
    }
    EXPECT_NEAR(pointerLuma / (side * side), sim::ScreenPicture::ycbcr({250, 250, 250})[0], kPictureTolerance)
        << "the pointer's square is drawn where the click was";

    viewer.command("type Hello Mac");
    ASSERT_TRUE(waitUntil([&] { return typedText(simulatedMac().read()) == "Hello Mac"; }))
        << "typed so far: " << typedText(simulatedMac().read()) << "\n"
        << viewer.said();

    stopViewer(viewer, delegate);
    const sim::SimState after = simulatedMac().read();
    for (const auto& screen : after.displays) EXPECT_FALSE(screen.virtualDisplay) << "private display " << screen.id << " left";
    ASSERT_EQ(after.windows.size(), before.windows.size());
    for (const auto& window : before.windows) {
        const auto* now = after.window(window.number);
        ASSERT_TRUE(now) << "window " << window.number;
        EXPECT_EQ(now->frame, window.frame) << "window " << window.number;
    }
}

// The viewer's demo waits for the person to ask for it: while the stream
// runs nothing reaches the simulated Mac, and once asked its click, drag,
// wheel turn and typed text all arrive, each where the viewer pointed.
TEST_F(SessionCaptureTest, TheViewersDemoSendsNothingUntilAskedForThenAllOfIt) {
    std::unique_ptr<ViewerChild> child;
    auto& delegate = connectViewer(child);
    ASSERT_FALSE(HasFailure());
    ViewerChild& viewer = *child;
    ASSERT_TRUE(waitUntil([&] { return viewer.frame() && viewer.said().find("the stream is on") != std::string::npos; }))
        << viewer.said();
    EXPECT_TRUE(simulatedMac().read().hid.log.empty()) << "the demo ran before it was asked for\n" << viewer.said();

    viewer.command("play-demo");
    ASSERT_TRUE(waitUntil([&] { return viewer.said().find("done:") != std::string::npos || viewer.finished(); },
                          std::chrono::seconds(60)))
        << viewer.said();
    const sim::SimState mac = simulatedMac().read();
    using platform::EventType;
    EXPECT_TRUE(received(mac, EventType::leftMouseDown, 0.5, 0.5) && received(mac, EventType::leftMouseUp, 0.5, 0.5))
        << "the click at the middle";
    EXPECT_TRUE(received(mac, EventType::leftMouseDown, 0.25, 0.3) && received(mac, EventType::leftMouseUp, 0.65, 0.7))
        << "the drag from the upper left to the lower right";
    EXPECT_TRUE(received(mac, EventType::scrollWheel, 0.5, 0.5)) << "the wheel turn at the middle";
    EXPECT_EQ(typedText(mac), "Hello from the phone");
    EXPECT_NE(viewer.said().find("the simulated Mac received: typed \"Hello from the phone\""), std::string::npos)
        << viewer.said();

    stopViewer(viewer, delegate);
}

}  // namespace
}  // namespace vantoro::testing
