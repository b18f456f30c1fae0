#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/RemoteDiagnosticLifecycle.h"
#include "native/App/diagnostics/RemoteDiagnosticOutbox.h"
#include "native/App/diagnostics/RemoteDiagnosticReporter.h"
#include "native/App/media/VideoStatsLog.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/session/ControllerCaptureDiagnostics.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/Directories.h"
#include "platform/files/UserDefaults.h"
#include "platform/tasks/MainTask.h"
#include "tests/app/pairing/WebsitePairing.h"
#include "tests/app/pairing/WebsiteTest.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/shell/IdleCapture.h"
#include "tests/app/shell/PairedMac.h"
#include "tests/app/shell/SilentAudio.h"
#include "tests/app/shell/ViewerSession.h"
#include "tests/app/shell/diagnostics/SteppedClock.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/SimScenario.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using shell::AppDelegate;
using Reply = WebsiteDouble::DiagnosticReply;

RemoteDiagnosticIncident captureReport(int64_t stage, int64_t code) {
    return {platform::Uuid::random().string(),
            "capture",
            platform::Clock::current().wallMilliseconds(),
            "0.1.119",
            {{"stage", stage}, {"code", code}}};
}

// A Mac paired with the website double, whose helper is the helper double,
// on a clock whose uptime the test moves on; requests take real time.
class DiagnosticDeliveryTest : public WebsiteTest {
protected:
    void SetUp() override {
        WebsiteTest::SetUp();
        platform::Clock::setCurrent(&clock_);
        KeyringSession::shared();
        IdentityStore::remove();
        helper_ = std::make_unique<HelperDouble>(home() / "bundle" / "Vantoro.app", "0.1.119");
        setEnvironment("VANTORO_MAIN_BUNDLE", helper_->bundle().string());
        pairing_ = pairMacWithAccessOff(simulatedMac(), site());
        auto defaults = platform::UserDefaults::standard();
        defaults.setBool("vantoro.localNetworkExplained.v1", true);
        device_ = platform::Directories::applicationSupport() / RemoteDiagnosticReporter::baseDirectoryName /
                  RemoteDiagnosticReporter::deviceDirectoryName(pairing_.DeviceID);
    }
    void TearDown() override {
        close();
        IdentityStore::remove();
        WebsiteTest::TearDown();
    }

    // `diagnostics` absent: the trail of the delegate's own.
    AppDelegate& launch(std::shared_ptr<shell::CaptureDiagnostics> diagnostics = nullptr) {
        shell::ShellServices services{capture_, std::make_shared<SilentAudio>(), nullptr, nullptr, capture_};
        services.diagnostics = std::move(diagnostics);
        delegate_ = std::make_unique<AppDelegate>(application_, services);
        delegate_->mainWindow().controls().pairingWebsite->setText("http://127.0.0.1:9");
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        return *delegate_;
    }
    void close() {
        if (!delegate_) return;
        delegate_->stopAccessForLocalTransition();
        waitUntil([&] { return delegateTasksFinished(*delegate_) && settled(); });
        delegate_.reset();
        // The tasks it cancelled resume once more from posted events, finding the delegate gone.
        finishDestroyedDelegate();
    }
    // The pauses an advance brought due have ended, no drain runs or is on its
    // way (a stored report starts one once stored), and the run's marker is written.
    bool settled() {
        return !clock_.advancing() && delegate_->remoteDiagnostics().idle() && count(device_ / "lifecycle", "started-") > 0;
    }
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return settled(); }));
    }
    // Stores `report` and lets the drain it starts end.
    void deliver(AppDelegate& delegate, const RemoteDiagnosticIncident& report) {
        delegate.enqueueRemoteDiagnostic(report);
        const fs::path stored = device_ / "reports" / RemoteDiagnosticOutbox::reportName(report.reportId);
        ASSERT_TRUE(waitUntil([&] { return fs::exists(stored); })) << "the report is stored";
        settle();
    }
    void tick(std::chrono::seconds seconds) {
        settle();
        clock_.advance(seconds);
        settle();
    }
    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return testing::waitUntil(done, limit);
    }
    static size_t count(const fs::path& directory, const std::string& prefix) {
        size_t found = 0;
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(directory, missing))
            found += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
        return found;
    }
    // A connection-phase report: stage 0 with an origin. Every launch makes one.
    static bool phaseReport(const ordered_json& post) {
        const auto& fields = post.at("fields");
        return fields.contains("origin") && fields.value("stage", int64_t{-1}) == 0;
    }
    // The reports posted other than phase reports, each attempt, in order.
    std::vector<std::string> postedIds() {
        std::vector<std::string> ids;
        for (const auto& post : site().diagnosticPosts())
            if (!phaseReport(post)) ids.push_back(post.value("reportId", ""));
        return ids;
    }
    // The reports accepted other than phase reports, in order.
    std::vector<std::string> acceptedIds() {
        const auto posted = postedIds();
        std::vector<std::string> ids;
        for (const auto& id : site().acceptedReports())
            if (std::find(posted.begin(), posted.end(), id) != posted.end()) ids.push_back(id);
        return ids;
    }
    // The (stage, code, origin) of every capture report posted, in order.
    std::vector<std::vector<int64_t>> postedCaptureFields() {
        std::vector<std::vector<int64_t>> rows;
        for (const auto& post : site().diagnosticPosts()) {
            if (post.value("type", "") != "capture") continue;
            const auto& fields = post.at("fields");
            rows.push_back(
                {fields.value("stage", int64_t{-1}), fields.value("code", int64_t{-1}), fields.value("origin", int64_t{-1})});
        }
        return rows;
    }
    std::string feedback() const { return delegate_->mainWindow().controls().diagnosticFeedback->text().toStdString(); }

    void helperEmits(const std::vector<std::string>& events) {
        std::vector<std::string> lines;
        for (const auto& event : events) lines.push_back("emit " + event);
        helper_->script(lines);
    }
    AppDelegate& startReady(std::shared_ptr<shell::CaptureDiagnostics> diagnostics = nullptr) {
        helperEmits({R"({"event":"coordinator-ready"})"});
        auto& delegate = launch(std::move(diagnostics));
        delegate.enable();
        EXPECT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }));
        settle();
        return delegate;
    }
    // A browser session streams, and the website holds its answers to the
    // update policy: a listener restarted after the session waits on them, so
    // the phase stays "unavailable" until the test releases them.
    AppDelegate& connectedWithPolicyHeld() {
        auto& delegate = startReady();
        offerUntil_ = platform::Clock::current().wallMilliseconds() + 60'000;
        delegate.handle(
            json{{"event", "start"}, {"session", kViewerSessionID}, {"offerUntil", offerUntil_}, {"display", json::object()}});
        EXPECT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
        settle();
        const json policy{
            {"product", "vantoro-mac"}, {"origin", site().origin()}, {"minimumVersion", "0.0.0"}, {"available", false}};
        WebsiteDouble::Reply held{200, policy.dump()};
        held.hold = true;
        site().script("/api/update-policy", held);
        return delegate;
    }
    // Moves on by the first reconnect attempt's delay, to its policy request, which the website holds.
    void reachHeldPolicy() {
        ASSERT_TRUE(waitUntil([&] { return clock_.pauseEndsIn(std::chrono::seconds(1)); })) << "the attempt waits its delay";
        const size_t asked = site().requestCount("/api/update-policy");
        tick(std::chrono::seconds(1));
        ASSERT_TRUE(waitUntil([&] { return site().requestCount("/api/update-policy") > asked; }));
    }
    int64_t outageReports() {
        const auto rows = postedCaptureFields();
        return std::count(rows.begin(), rows.end(), std::vector<int64_t>{91, 1, 5});
    }

    SteppedClock clock_;
    shell::SharedApplication application_{[] {}};
    std::shared_ptr<IdleCapture> capture_ = std::make_shared<IdleCapture>();
    std::unique_ptr<HelperDouble> helper_;
    std::unique_ptr<AppDelegate> delegate_;
    HostConfiguration pairing_;
    fs::path device_;
    int64_t offerUntil_ = 0;  // of the session connectedWithPolicyHeld() started
};

TEST_F(DiagnosticDeliveryTest, ALaunchWithoutPairingSetsNothingUp) {
    IdentityStore::remove();
    auto& delegate = launch();
    EXPECT_FALSE(delegate.remoteDiagnostics().reporter());
    EXPECT_FALSE(fs::exists(platform::Directories::applicationSupport() / RemoteDiagnosticReporter::baseDirectoryName));
    // The connect card's request is refused at once; a delegate destroyed while it is out leaves its
    // coroutine waiting for a reply no event loop delivers.
    ASSERT_TRUE(waitUntil([&] { return !delegate.mainWindow().controls().connectStatus->text().isEmpty(); }));
    delegate_.reset();
}

// The website's failure leaves the reports waiting; the next tick offers
// them again, failure reports before a snapshot stored earlier.
TEST_F(DiagnosticDeliveryTest, AFailedDrainWaitsForTheNextTickAndFailuresGoFirst) {
    site().setDiagnosticReply(Reply::fail);
    auto& delegate = launch();
    settle();
    // The launch's phase report was offered and refused.
    ASSERT_EQ(site().diagnosticPosts().size(), 1u);
    EXPECT_EQ(feedback(), shell::RemoteDiagnostics::queuedText);
    const auto snapshot = captureReport(0, 0);
    deliver(delegate, snapshot);
    const auto failure = captureReport(9, 3);
    deliver(delegate, failure);
    // Each drain stops at its first refusal: the failure report is offered first.
    EXPECT_EQ(postedIds(), std::vector<std::string>{failure.reportId});

    site().setDiagnosticReply(Reply::accept);
    tick(std::chrono::seconds(60));
    EXPECT_EQ(postedIds(), (std::vector<std::string>{failure.reportId, failure.reportId, snapshot.reportId}));
    EXPECT_EQ(acceptedIds(), (std::vector<std::string>{failure.reportId, snapshot.reportId}));
    for (const auto& verdict : site().signedRequests()) {
        if (verdict.path == "/api/device/diagnostics") {
            EXPECT_TRUE(verdict.envelopeVerified) << verdict.failure;
        }
    }
    EXPECT_EQ(count(device_ / "reports", "accepted-"), 3u);
    // Accepted reports are never posted again.
    const size_t posts = site().diagnosticPosts().size();
    tick(std::chrono::seconds(60));
    EXPECT_EQ(site().diagnosticPosts().size(), posts);
}

// The quit path cancels a drain that still waits on the reporter's queue;
// until that drain has ended the delivery is not idle, or a test would end
// its process with the drain's frames left waiting.
TEST_F(DiagnosticDeliveryTest, ACancelledDrainKeepsTheDeliveryBusyUntilItEnds) {
    auto& delegate = launch();
    settle();
    auto& diagnostics = delegate.remoteDiagnostics();
    diagnostics.flush();
    ASSERT_TRUE(diagnostics.drain());
    const platform::MainTask drain = *diagnostics.drain();
    const auto finishing = platform::MainTask::start([&diagnostics](platform::CancellationToken) -> QCoro::Task<void> {
        auto finished = diagnostics.finish();
        co_await finished;
    });
    EXPECT_FALSE(diagnostics.draining()) << "the quit path let the drain go";
    EXPECT_FALSE(drain.isFinished());
    EXPECT_FALSE(diagnostics.idle());
    ASSERT_TRUE(waitUntil([&] { return diagnostics.idle() && finishing.isFinished(); }));
    EXPECT_TRUE(drain.isFinished());
    // The run's marker is gone with the finished lifecycle, so the delegate ends here rather than in close().
    delegate.stopAccessForLocalTransition();
    ASSERT_TRUE(waitUntil([&] { return delegateTasksFinished(delegate); }));
    delegate_.reset();
    finishDestroyedDelegate();
}

TEST_F(DiagnosticDeliveryTest, ADeclinedReportWaitsWithoutAMessage) {
    site().setDiagnosticReply(Reply::decline);
    auto& delegate = launch();
    settle();
    const auto report = captureReport(9, 1);
    deliver(delegate, report);
    EXPECT_EQ(postedIds(), std::vector<std::string>{report.reportId});
    EXPECT_NE(feedback(), shell::RemoteDiagnostics::queuedText);
    site().setDiagnosticReply(Reply::accept);
    tick(std::chrono::seconds(60));
    EXPECT_EQ(postedIds(), (std::vector<std::string>{report.reportId, report.reportId}));
    EXPECT_EQ(acceptedIds(), std::vector<std::string>{report.reportId});
}

// A report file that is sound but not stored in the canonical form would
// stop every drain; it is held instead and later reports still go out.
TEST_F(DiagnosticDeliveryTest, ANonCanonicalReportIsHeldAndLaterOnesAreDelivered) {
    const auto stray = captureReport(9, 2);
    {
        const fs::path base = device_.parent_path();
        fs::create_directories(base.parent_path());
        RemoteDiagnosticOutbox{base};
        RemoteDiagnosticReporter::make(base, pairing_.DeviceID, true);
        const fs::path file = device_ / "reports" / RemoteDiagnosticOutbox::reportName(stray.reportId);
        std::ofstream(file) << stray.body().dump(1);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    auto& delegate = launch();
    settle();
    const auto later = captureReport(9, 4);
    deliver(delegate, later);
    tick(std::chrono::seconds(60));
    EXPECT_EQ(postedIds(), std::vector<std::string>{later.reportId});
    EXPECT_EQ(acceptedIds(), std::vector<std::string>{later.reportId});
    EXPECT_EQ(delegate.remoteDiagnostics().reporter()->outbox().heldRecords(), 1);
}

TEST_F(DiagnosticDeliveryTest, AnOutageOfTwelveSecondsIsReportedOnce) {
    auto& delegate = startReady();
    const int64_t until = platform::Clock::current().wallMilliseconds() + 60'000;
    delegate.handle(json{{"event", "start"}, {"session", kViewerSessionID}, {"offerUntil", until}, {"display", json::object()}});
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
    settle();
    delegate.handle(json{{"event", "transport-security-failure"}});
    ASSERT_EQ(delegate.state().phase, "unavailable");
    settle();
    tick(std::chrono::seconds(12));
    const auto rows = postedCaptureFields();
    const auto connected = std::find(rows.begin(), rows.end(), std::vector<int64_t>{0, 0, 4});
    ASSERT_NE(connected, rows.end());
    EXPECT_NE(std::find(connected, rows.end(), std::vector<int64_t>{0, 0, 5}), rows.end());
    EXPECT_EQ(std::count(rows.begin(), rows.end(), std::vector<int64_t>{91, 1, 5}), 1);
    // Repeated refreshes of the same state report nothing more.
    const size_t posts = rows.size();
    tick(std::chrono::seconds(12));
    EXPECT_EQ(postedCaptureFields().size(), posts);
}

TEST_F(DiagnosticDeliveryTest, AnOutageThatEndsWithinTenSecondsIsNotReported) {
    auto& delegate = startReady();
    delegate.handle(json{{"event", "coordinator-unavailable"}});
    ASSERT_EQ(delegate.state().phase, "unavailable");
    tick(std::chrono::seconds(8));
    delegate.handle(json{{"event", "coordinator-ready"}});
    ASSERT_EQ(delegate.state().phase, "ready");
    tick(std::chrono::seconds(8));
    const auto rows = postedCaptureFields();
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::vector<int64_t>{0, 0, 5}), rows.end());
    EXPECT_EQ(std::count(rows.begin(), rows.end(), std::vector<int64_t>{91, 1, 5}), 0);
    EXPECT_EQ(rows.back(), (std::vector<int64_t>{0, 0, 2}));
}

struct OutageRow {
    const char* name;
    SessionFailureReason reason;
    int64_t outageReports;
};

const OutageRow kOutageRows[] = {
    {"browserStop", SessionFailureReason::browserStop, 0},
    {"other", SessionFailureReason::other, 1},
    {"transportStatus", SessionFailureReason::transportStatus, 1},
    {"transportExit", SessionFailureReason::transportExit, 1},
    {"transportInterrupted", SessionFailureReason::transportInterrupted, 1},
    {"canvasContainment", SessionFailureReason::canvasContainment, 1},
    {"canvasTransition", SessionFailureReason::canvasTransition, 1},
    {"captureFailure", SessionFailureReason::captureFailure, 1},
    {"captureStart", SessionFailureReason::captureStart, 1},
    {"captureSystemStopped", SessionFailureReason::captureSystemStopped, 1},
};

void PrintTo(const OutageRow& row, std::ostream* out) { *out << row.name; }

class OutageAfterSessionFailureTest : public DiagnosticDeliveryTest, public ::testing::WithParamInterface<OutageRow> {};

// A session ends with access left on, and the listener waits on the website
// for 12 s: that is an outage, unless the browser itself asked to stop.
TEST_P(OutageAfterSessionFailureTest, TwelveSecondsUnavailableAreAnOutageUnlessTheBrowserStopped) {
    auto& delegate = connectedWithPolicyHeld();
    delegate.failSession(
        {"The session ended.", GetParam().reason, std::nullopt, std::nullopt, shell::SessionFailure::Retry::yes});
    ASSERT_TRUE(delegate.state().enabled);
    ASSERT_EQ(delegate.state().phase, "unavailable");
    reachHeldPolicy();
    tick(std::chrono::seconds(11));
    EXPECT_EQ(delegate.state().phase, "unavailable");
    EXPECT_EQ(outageReports(), GetParam().outageReports);
    site().releaseHeldReplies();
}

INSTANTIATE_TEST_SUITE_P(Reasons, OutageAfterSessionFailureTest, ::testing::ValuesIn(kOutageRows),
                         [](const ::testing::TestParamInfo<OutageRow>& row) { return std::string(row.param.name); });

// The browser's own stop, as the helper reports it, leaves the coming
// "unavailable" out of the outage count; once the listener is back and
// another phase is seen, an outage counts again. The listener comes back
// after the first attempt's 1 s: the helper's replay check refuses a start
// once the test's uptime has run 5 s ahead of the wall clock.
TEST_F(DiagnosticDeliveryTest, AnotherPhaseAfterABrowsersStopMakesAnOutageCountAgain) {
    auto& delegate = connectedWithPolicyHeld();
    delegate.handle(json{{"event", "stop"}, {"session", kViewerSessionID}, {"offerUntil", offerUntil_}});
    ASSERT_EQ(delegate.state().phase, "unavailable");
    reachHeldPolicy();
    EXPECT_FALSE(delegate.state().connectionPhaseOutageEligible);
    site().releaseHeldReplies();
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; })) << delegate.mainWindow().statusText().toStdString();
    EXPECT_TRUE(delegate.state().connectionPhaseOutageEligible);
}

// Button 2's outcomes store a snapshot at most every 2 s; the periodic
// snapshot is stored only when the trail changed during a session.
TEST_F(DiagnosticDeliveryTest, SnapshotsFollowTheTrailAndTheButtonRules) {
    auto& delegate = launch();
    settle();
    struct Press {
        int64_t button;
        bool down;
        int64_t code;
        std::chrono::milliseconds after;
        bool reported;
    };
    const Press presses[] = {
        {0, true, 8102, std::chrono::milliseconds(0), false},  {1, false, 8103, std::chrono::milliseconds(0), false},
        {2, true, 8100, std::chrono::milliseconds(0), false},  {2, true, 8101, std::chrono::milliseconds(0), false},
        {2, false, 8101, std::chrono::milliseconds(0), true},  {2, true, 8104, std::chrono::milliseconds(1500), false},
        {2, true, 8103, std::chrono::milliseconds(500), true}, {2, false, 8102, std::chrono::milliseconds(2000), true},
    };
    size_t expected = site().diagnosticPosts().size();
    for (const auto& press : presses) {
        clock_.advance(press.after);
        delegate.remoteDiagnostics().noteButton(press.button, press.down, press.code);
        expected += press.reported ? 1 : 0;
        settle();
        EXPECT_EQ(site().diagnosticPosts().size(), expected) << press.button << " " << press.code;
    }
    const ordered_json last = site().diagnosticPosts().back().at("fields");
    EXPECT_EQ(last.at("stage"), 0);
    EXPECT_EQ(last.at("trail0_stage"), 11);
    EXPECT_FALSE(last.contains("pipeline_samples"));

    // No session: the tick stores nothing.
    tick(std::chrono::seconds(60));
    EXPECT_EQ(site().diagnosticPosts().size(), expected);
}

// The run's lifecycle across a killed process: the application started as a
// child writes its marker, is killed and reaped; the next launch reports it
// once; a quit ends the run cleanly, so the launch after it reports nothing.
TEST_F(DiagnosticDeliveryTest, AKilledRunIsReportedOnceAndAQuitRunNever) {
    QProcess child;
    child.start(QString::fromStdString(testBundle() + "/Contents/MacOS/VantoroMac"), {});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 childPid = child.processId();
    const fs::path lifecycle = device_ / "lifecycle";
    ASSERT_TRUE(waitUntil([&] { return count(lifecycle, "started-") == 1; }, std::chrono::seconds(60)));
    ::kill(static_cast<pid_t>(childPid), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30'000));
    std::string lost;
    for (const auto& entry : fs::directory_iterator(lifecycle)) lost = entry.path().filename().string();
    lost = lost.substr(std::string("started-").size(), 36);
    const auto marker =
        RemoteDiagnosticLifecycle::Marker::decode(json::parse(fileBytes(lifecycle / ("started-" + lost + ".json"))));
    EXPECT_EQ(marker.pid, childPid);

    launch();
    ASSERT_TRUE(waitUntil([&] { return acceptedIds().size() == 1; }));
    settle();
    ASSERT_EQ(postedIds(), std::vector<std::string>{lost});
    ordered_json report;
    for (const auto& post : site().diagnosticPosts())
        if (post.at("reportId") == lost) report = post;
    EXPECT_EQ(report.at("reportId"), lost);
    EXPECT_EQ(report.at("type"), "unexpected-exit");
    EXPECT_EQ(report.at("at"), marker.at);
    EXPECT_EQ(report.at("fields"), ordered_json::object());
    EXPECT_TRUE(fs::exists(lifecycle / RemoteDiagnosticLifecycle::reportedName(lost)));
    EXPECT_TRUE(fs::exists(device_ / "reports" / RemoteDiagnosticOutbox::receiptName(lost)));

    application_.terminate();
    ASSERT_TRUE(waitUntil([&] { return application_.hasTerminated(); }));
    EXPECT_EQ(count(lifecycle, "ended-"), 1u);
    close();
    launch();
    ASSERT_TRUE(waitUntil([&] { return count(lifecycle, "started-") == 3; }));
    settle();
    EXPECT_EQ(postedIds().size(), 1u);
    EXPECT_EQ(count(lifecycle, "reported-"), 1u);
}

// Every fresh viewer report reaches the trail (queue with decode, then the
// round trip, absent ones as 0); a lag of at least 500 ms held for 5 s is
// reported once per session, one below that never.
TEST_F(DiagnosticDeliveryTest, AViewerLagHeldForFiveSecondsIsReportedOncePerSession) {
    auto& delegate = startReady();
    const auto beginSession = [&] {
        const int64_t until = platform::Clock::current().wallMilliseconds() + 60'000;
        delegate.handle(
            json{{"event", "start"}, {"session", kViewerSessionID}, {"offerUntil", until}, {"display", json::object()}});
        EXPECT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
        settle();
    };
    const auto report = [&](int64_t queue, int64_t decode, std::optional<int64_t> rtt) {
        json event{{"event", "video-diagnostic"},
                   {"session", kViewerSessionID},
                   {"queueMs", queue},
                   {"decodeMs", decode},
                   {"videoReceivedUptime", platform::Clock::current().uptimeSeconds()}};
        if (rtt) event["rttMs"] = *rtt;
        delegate.handle(event);
    };
    const auto lastRows = [&](size_t count) {
        const auto& rows = delegate.captureDiagnostics().trail().rows();
        std::vector<std::vector<int64_t>> last;
        for (size_t at = rows.size() - std::min(count, rows.size()); at < rows.size(); ++at) {
            last.push_back({rows[at][4], rows[at][5], rows[at][6], rows[at][7]});
        }
        return last;
    };
    const auto lagReports = [&] {
        const auto rows = postedCaptureFields();
        return std::count(rows.begin(), rows.end(), std::vector<int64_t>{20, 2, -1});
    };
    // Reports at `lag` ms of round trip, one a second for `seconds` s.
    const auto lagFor = [&](int seconds, int64_t lag) {
        for (int second = 0; second < seconds; ++second) {
            report(10, 5, lag);
            tick(std::chrono::seconds(1));
        }
    };

    beginSession();
    report(120, 30, 45);
    EXPECT_EQ(lastRows(2), (std::vector<std::vector<int64_t>>{{7, 120, 30, 0}, {8, 45, 0, 0}}));
    report(0, 0, std::nullopt);
    EXPECT_EQ(lastRows(2), (std::vector<std::vector<int64_t>>{{7, 0, 0, 0}, {8, 0, 0, 0}}));

    lagFor(7, 400);
    EXPECT_EQ(lagReports(), 0);
    lagFor(7, 600);
    ASSERT_EQ(lagReports(), 1);
    const auto posts = site().diagnosticPosts();
    const auto lag = std::find_if(posts.begin(), posts.end(), [](const ordered_json& post) {
        return post.value("type", "") == "capture" && post.at("fields").value("stage", int64_t{-1}) == 20;
    });
    ASSERT_NE(lag, posts.end());
    EXPECT_EQ(lag->at("fields").at("lagDurationMs"), 5000);
    EXPECT_EQ(lag->at("fields").at("code"), 2);
    EXPECT_TRUE(lag->at("fields").contains("trail0_stage"));
    lagFor(7, 600);
    EXPECT_EQ(lagReports(), 1) << "once per session";

    // The new session's lag is timed from its own start: the lag of the one before does not carry over.
    beginSession();
    lagFor(5, 600);
    EXPECT_EQ(lagReports(), 1) << "the lag before the session counted";
    lagFor(2, 600);
    EXPECT_EQ(lagReports(), 2) << "a new session may report again";
}

// A pairing the locked keychain hid at launch sets reporting up once the
// identity retry reads it: the run's marker is written and reports are stored.
TEST_F(DiagnosticDeliveryTest, APairingReadableOnlyAfterTheLaunchSetsReportingUp) {
    struct Unlock {
        ~Unlock() { KeyringSession::shared().unlockLogin(); }
    } unlock;
    KeyringSession::shared().lockLogin();
    auto& delegate = launch();
    ASSERT_TRUE(delegate.state().identityUnreadable());
    EXPECT_FALSE(delegate.remoteDiagnostics().reporter());
    KeyringSession::shared().unlockLogin();
    clock_.advance(std::chrono::seconds(5));
    ASSERT_TRUE(waitUntil([&] { return delegate.state().config.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return count(device_ / "lifecycle", "started-") == 1; }));
    const auto stored = captureReport(7, 1);
    deliver(delegate, stored);
    const auto accepted = acceptedIds();
    EXPECT_NE(std::find(accepted.begin(), accepted.end(), stored.reportId), accepted.end());
}

// The rows the session control notes in the trail: how long an input waited
// since the transport read it (whole milliseconds down to a step of 10, at
// most 1,000,000), a keyboard report, a resize, a system stop recovered or
// ending access (with the local stop), and a Start refused for want of the
// idle-sleep hold.
TEST_F(DiagnosticDeliveryTest, TheSessionControlNotesItsRowsInTheTrail) {
    const auto controller = std::make_shared<CaptureController>();
    auto& delegate = startReady(std::make_shared<shell::ControllerCaptureDiagnostics>(controller));
    const int64_t until = platform::Clock::current().wallMilliseconds() + 60'000;
    delegate.handle(json{{"event", "start"}, {"session", kViewerSessionID}, {"offerUntil", until}, {"display", json::object()}});
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
    settle();
    const auto uptime = [] { return platform::Clock::current().uptimeSeconds(); };
    // An input of the session, read by the transport `waited` seconds ago.
    const auto input = [&](json value, std::optional<double> waited) {
        json event{{"event", "input"}, {"session", kViewerSessionID}, {"inputDeadlineUptime", uptime() + 100}, {"input", value}};
        if (waited) event["inputReceivedUptime"] = uptime() - *waited;
        delegate.handle(event);
    };
    const json move{{"type", "move"}, {"x", 10}, {"y", 10}};
    const shell::SessionFailure systemStop{"Screen capture stopped.", SessionFailureReason::captureSystemStopped};
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::vector<int64_t>> rows;  // stage, duration, arg0, arg1
    };
    const Case cases[] = {
        {"an input read 1.237 s ago", [&] { input(move, 1.237); }, {{6, 1230, 0, 0}}},
        {"an input stamped after now", [&] { input(move, -2.0); }, {{6, 0, 0, 0}}},
        {"an input read long ago", [&] { input(move, 5000.0); }, {{6, 1'000'000, 0, 0}}},
        {"an input without a read time", [&] { input(move, std::nullopt); }, {}},
        {"a keyboard report of reason 7",
         [&] {
             input({{"type", "keyboard-report"}, {"reason", 7}}, std::nullopt);
         },
         {{5, 0, 1, 27}}},
        {"a keyboard report of reason 31 is an ordinary input",
         [&] {
             input({{"type", "keyboard-report"}, {"reason", 31}}, std::nullopt);
         },
         {}},
        {"a resize",
         [&] {
             input({{"type", "resize"}, {"compatibilityMode", true}}, std::nullopt);
         },
         {{4, 0, 0, 0}}},
        // The trail keeps a repeated row once.
        {"two system stops recovered",
         [&] {
             delegate.failSession(systemStop);
             delegate.failSession(systemStop);
             EXPECT_TRUE(delegate.state().enabled);
         },
         {{11, 0, 0, 7080}}},
        {"the third system stop within 600 s ends access",
         [&] {
             delegate.failSession(systemStop);
             EXPECT_FALSE(delegate.state().enabled);
         },
         {{11, 0, 0, 7081}, {10, 0, 0, 0}}},
        {"a Start refused for want of the idle-sleep hold",
         [&] {
             simulatedMac().transact([](sim::SimState& state) {
                 SimScenario::addFault(state, "powerAssertionCreate", sim::FaultEffect::fail, -536870184);
             });
             delegate.enable();
             EXPECT_FALSE(delegate.state().enabled);
         },
         {{9, 0, 90, 7}}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const int64_t sequence = controller->numericTrail().sequence();
        one.act();
        std::vector<std::vector<int64_t>> noted;
        for (const auto& row : controller->numericTrail().rows()) {
            if (row[0] > sequence) noted.push_back({row[4], row[5], row[6], row[7]});
        }
        EXPECT_EQ(noted, one.rows);
    }
}

// The transport's video write gaps and the cause of a helper's end reach the
// statistics: a 60 ms gap raises the maximum and counts as a gap, a 50 ms one
// only raises the maximum to it, and the second that saw the helper end is
// written at once.
TEST_F(DiagnosticDeliveryTest, TheTransportsWriteGapsAndExitCauseReachTheStatistics) {
    platform::UserDefaults::standard().setBool(VideoStatsLog::switchKey, true);
    helper_->script(
        {"emit " + std::string(R"({"event":"coordinator-ready"})"), "await-file " + helper_->marker("gone").string(), "exit 3"});
    auto& delegate = launch();
    delegate.enable();
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }));
    settle();
    Transport& transport = delegate.transport();
    transport.openMediaFence();
    const auto write = [&](std::chrono::milliseconds after) {
        clock_.advance(after);
        transport.frame({0, 0, 0, 1}, 1, 0);
        transport.waitUntilWritten();
    };
    write(std::chrono::milliseconds(0));
    write(std::chrono::milliseconds(60));
    write(std::chrono::milliseconds(50));
    const fs::path directory = platform::Directories::applicationSupport() / VideoStatsLog::directoryName;
    const auto lines = [&] {
        delegate.videoStats().waitUntilWritten();
        std::vector<json> found;
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(directory, missing)) {
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);) found.push_back(json::parse(line));
        }
        return found;
    };
    EXPECT_TRUE(lines().empty()) << "the second is still open";
    helper_->touch("gone");
    ASSERT_TRUE(waitUntil([&] { return !lines().empty(); }));
    const json second = lines().front();
    EXPECT_EQ(second.value("sendMaxGapMs", int64_t{-1}), 60);
    EXPECT_EQ(second.value("sendGaps50", int64_t{-1}), 1);
    int64_t causes = 0;
    for (const auto& [name, number] : second.items()) causes += name.rfind("exit", 0) == 0 ? number.get<int64_t>() : 0;
    EXPECT_EQ(causes, 1) << second.dump();
    // Each written record's stall watchdog ends once its time has come.
    tick(std::chrono::seconds(1));
}

}  // namespace
}  // namespace vantoro::testing
