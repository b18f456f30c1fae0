// A session's capture start, branch by branch, against a scripted capture:
// each row gives the capture's answers and checks the calls it received in
// order, the start's trail rows, the failure it retained first, the media
// fence and how the session ended. The rate calls of the session reach the
// application's own capture controller, whose caps a new session lifts.

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/session/ControllerSessionCapture.h"
#include "native/App/shell/session/SessionFailure.h"
#include "platform/files/UserDefaults.h"
#include "platform/tasks/Clock.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/shell/PairedHelperDoubleTest.h"
#include "tests/app/shell/SilentAudio.h"
#include "tests/app/shell/session/ScriptedStartControl.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using nlohmann::json;
using shell::AppDelegate;
using Answer = ScriptedStartControl::Answer;
using Calls = std::vector<std::string>;

constexpr const char* kSession = "session-ABCDEFGHIJKLMNOPQRSTUV";
constexpr const char* kOtherSession = "session-ZYXWVUTSRQPONMLKJIHGFE";
constexpr const char* kStopSentence = "STOP access ends screen, audio and input.";
constexpr const char* kProportionsKept =
    "Connected. Mac proportions are retained to show the complete desktop; the viewer may have borders. ";
constexpr const char* kCleanupHeld = "Display cleanup is held; no automatic transition was retried.";
constexpr const char* kCancelled = "The task was cancelled.";
const std::string kRetainSourceLost =
    std::string("retain ") + NativeFullscreenSourceFailure::sentence(NativeFullscreenSourceFailure::Case::unavailable);

json physicalDisplay(int64_t scale = 2) {
    return json{
        {"virtual", false}, {"scale", scale}, {"width", 1280}, {"height", 800}, {"requestId", "request-physical-0123456789"}};
}

json privateDisplay(int64_t scale) {
    return json{
        {"virtual", true}, {"scale", scale}, {"width", 1440}, {"height", 900}, {"requestId", "request-private-0123456789"}};
}

// What overtakes a start while one of its calls is under way.
enum class Overtaker {
    // Another browser session starts: its own start follows.
    session,
    // The owner turns access off.
    access,
    // The viewer asks for another display: the same session starts again.
    operation,
};

// How the session ended once the start's tasks were over.
enum class Ending {
    // Connected, streaming what the viewer asked for.
    connected,
    // Connected on the physical display, its proportions kept.
    physical,
    // The session failed with "Desktop could not start: " and `failure`.
    failed,
    // Access is off; nothing was reported.
    accessOff,
};

struct Row {
    const char* name;
    // The session's "start" request and, when given, the viewer's later
    // request that the row is about (the session is connected before it).
    json session;
    std::optional<json> later;
    // The capture's answers.
    std::vector<Answer> starts;
    bool streamsOnVirtualDisplay = false;
    bool parked = false;
    bool heldCleanup = false;
    // Overtakes the start during the call at this index of `calls`.
    std::optional<std::pair<size_t, Overtaker>> overtake;
    // What the capture received, in order, and the start's trail rows.
    Calls calls;
    std::vector<std::string> events;
    Ending ending = Ending::connected;
    // The failure the session reported, for `Ending::failed`.
    std::string failure;
    // "virtual" and "scale" of the display request in force after a connected ending.
    bool virtualInForce = false;
    int64_t scaleInForce = 2;
};

// The rows of every branch. Calls are "start <display>@<scale>[ yield][ in-place]",
// "stop[ keep-muted]" with the media fence as each found it, "ready <display asked>",
// "retain <error>" and "stop fully". The "retain" calls are the failures the
// start kept, where it kept them: the first is the capture's primary failure.
// Events "101" and "102" are the start's timing marks. A row with a later
// request first connects its session with all calls answered; what the
// capture then reports of its stream is the row's.
const std::vector<Row>& rows() {
    static const std::vector<Row> table{
        {.name = "a plain start",
         .session = physicalDisplay(),
         .calls = {"stop closed", "ready physical", "start physical@2 yield open"},
         .events = {"101", "102"}},
        {.name = "the physical display first for a fresh session",
         .session = privateDisplay(2),
         .calls = {"stop closed", "ready virtual", "start physical@2 open"},
         .events = {"101", "102", "7090"},
         .ending = Ending::physical},
        {.name = "the physical display first failed: the private display as asked",
         .session = privateDisplay(2),
         .starts = {Answer::refused},
         .calls = {"stop closed", "ready virtual", "start physical@2 open", "retain No picture.", "stop keep-muted closed",
                   "start virtual@2 yield open"},
         .events = {"101", "102", "7091"},
         .virtualInForce = true},
        {.name = "a parked capture is adopted, not stopped",
         .session = privateDisplay(2),
         .parked = true,
         .calls = {"ready virtual", "start virtual@2 yield open"},
         .events = {"101", "7203", "102"},
         .virtualInForce = true},
        {.name = "an in-place resize",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .streamsOnVirtualDisplay = true,
         .calls = {"ready any in-place", "start virtual@2 yield in-place open"},
         .events = {"101", "7070", "102"},
         .virtualInForce = true},
        {.name = "a failed in-place resize, then the full restart",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .starts = {Answer::refused},
         .streamsOnVirtualDisplay = true,
         .calls = {"ready any in-place", "start virtual@2 yield in-place open", "retain No picture.", "stop keep-muted closed",
                   "ready virtual", "start virtual@2 yield open"},
         .events = {"101", "7070", "102", "7071"},
         .virtualInForce = true},
        {.name = "the private display at scale 1 fails: the retry at scale 2",
         .session = physicalDisplay(),
         .later = privateDisplay(1),
         .starts = {Answer::refused},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@1 yield open", "retain No picture.",
                   "stop keep-muted closed", "ready virtual", "start virtual@2 yield open"},
         .events = {"101", "102", "9:7:2"},
         .virtualInForce = true,
         .scaleInForce = 2},
        {.name = "the retry at scale 2 fails too",
         .session = physicalDisplay(),
         .later = privateDisplay(1),
         .starts = {Answer::refused, Answer::refused},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@1 yield open", "retain No picture.",
                   "stop keep-muted closed", "ready virtual", "start virtual@2 yield open", "retain No picture.", "stop fully",
                   "ready physical"},
         .events = {"101", "102"},
         .ending = Ending::failed,
         .failure = ScriptedStartControl::refusedText},
        {.name = "a private display at scale 2 is not retried",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .starts = {Answer::refused},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@2 yield open", "retain No picture.", "stop fully",
                   "ready physical"},
         .events = {"101", "102"},
         .ending = Ending::failed,
         .failure = ScriptedStartControl::refusedText},
        {.name = "the physical fallback after the fullscreen source was lost",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .starts = {Answer::sourceLost},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@2 yield open", kRetainSourceLost,
                   "stop keep-muted closed", "ready physical", "start physical@2 open"},
         .events = {"101", "102"},
         .ending = Ending::physical},
        {.name = "the physical fallback after the owner's local input",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .starts = {Answer::localInput},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@2 yield open", std::string("retain ") + kCancelled,
                   "stop keep-muted closed", "ready physical", "start physical@2 open"},
         .events = {"101", "102"},
         .ending = Ending::physical},
        {.name = "the physical fallback fails",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .starts = {Answer::sourceLost, Answer::refused},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@2 yield open", kRetainSourceLost,
                   "stop keep-muted closed", "ready physical", "start physical@2 open", "retain No picture.", "stop fully",
                   "ready physical"},
         .events = {"101", "102"},
         .ending = Ending::failed,
         .failure = ScriptedStartControl::refusedText},
        {.name = "a held cleanup at the session's start",
         .session = physicalDisplay(),
         .heldCleanup = true,
         .calls = {std::string("retain ") + kCleanupHeld, "ready physical"},
         .events = {"101"},
         .ending = Ending::failed,
         .failure = kCleanupHeld},
        // Overtaken part-way: from the call named, the start's validity test
        // fails. A start the access or the operation overtook reports
        // nothing; the session or viewer that overtook it starts afresh.
        {.name = "access overtook the stop before the start",
         .session = physicalDisplay(),
         .overtake = std::pair{size_t{0}, Overtaker::access},
         .calls = {"stop closed", "stop fully"},
         .events = {"101"},
         .ending = Ending::accessOff},
        {.name = "another session overtook the physical display first",
         .session = privateDisplay(2),
         .overtake = std::pair{size_t{2}, Overtaker::session},
         .calls = {"stop closed", "ready virtual", "start physical@2 open", "stop closed", "ready physical",
                   "start physical@2 yield open"},
         .events = {"101", "102", "101", "102"}},
        {.name = "another request overtook the stop after the physical display first",
         .session = privateDisplay(2),
         .starts = {Answer::refused},
         .overtake = std::pair{size_t{4}, Overtaker::operation},
         .calls = {"stop closed", "ready virtual", "start physical@2 open", "retain No picture.", "stop keep-muted closed",
                   "stop keep-muted closed", "ready any", "start physical@1 yield open"},
         .events = {"101", "102", "7091", "101", "102"},
         .scaleInForce = 1},
        {.name = "access overtook the requested start",
         .session = physicalDisplay(),
         .overtake = std::pair{size_t{2}, Overtaker::access},
         .calls = {"stop closed", "ready physical", "start physical@2 yield open", "stop fully"},
         .events = {"101", "102"},
         .ending = Ending::accessOff},
        {.name = "another session overtook the stop of the full restart",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .starts = {Answer::refused},
         .streamsOnVirtualDisplay = true,
         .overtake = std::pair{size_t{3}, Overtaker::session},
         .calls = {"ready any in-place", "start virtual@2 yield in-place open", "retain No picture.", "stop keep-muted closed",
                   "ready virtual", "start virtual@2 yield open", "stop open", "ready physical", "start physical@2 yield open"},
         .events = {"101", "7070", "102", "7071", "101", "102"}},
        {.name = "another request overtook the full restart",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .starts = {Answer::refused},
         .streamsOnVirtualDisplay = true,
         .overtake = std::pair{size_t{5}, Overtaker::operation},
         .calls = {"ready any in-place", "start virtual@2 yield in-place open", "retain No picture.", "stop keep-muted closed",
                   "ready virtual", "start virtual@2 yield open", "stop keep-muted closed", "ready any",
                   "start physical@1 yield open"},
         .events = {"101", "7070", "102", "7071", "101", "102"},
         .scaleInForce = 1},
        {.name = "access overtook the stop before the retry at scale 2",
         .session = physicalDisplay(),
         .later = privateDisplay(1),
         .starts = {Answer::refused},
         .overtake = std::pair{size_t{4}, Overtaker::access},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@1 yield open", "retain No picture.",
                   "stop keep-muted closed", "ready virtual", "start virtual@2 yield open", "stop fully"},
         .events = {"101", "102"},
         .ending = Ending::accessOff},
        {.name = "another session overtook the retry at scale 2",
         .session = physicalDisplay(),
         .later = privateDisplay(1),
         .starts = {Answer::refused},
         .overtake = std::pair{size_t{6}, Overtaker::session},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@1 yield open", "retain No picture.",
                   "stop keep-muted closed", "ready virtual", "start virtual@2 yield open", "stop closed", "ready physical",
                   "start physical@2 yield open"},
         .events = {"101", "102", "101", "102"}},
        {.name = "another request overtook the stop before the physical fallback",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .starts = {Answer::sourceLost},
         .overtake = std::pair{size_t{4}, Overtaker::operation},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@2 yield open", kRetainSourceLost,
                   "stop keep-muted closed", "stop keep-muted closed", "ready any", "start physical@1 yield open"},
         .events = {"101", "102", "101", "102"},
         .scaleInForce = 1},
        {.name = "access overtook the physical fallback",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .starts = {Answer::sourceLost},
         .overtake = std::pair{size_t{6}, Overtaker::access},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@2 yield open", kRetainSourceLost,
                   "stop keep-muted closed", "ready physical", "start physical@2 open", "stop fully"},
         .events = {"101", "102"},
         .ending = Ending::accessOff},
        // A start the access or the operation overtook keeps no failure,
        // even when the step under way failed before it looked again.
        {.name = "access overtook the physical display first, which failed anyway",
         .session = privateDisplay(2),
         .starts = {Answer::refusedUnderway},
         .overtake = std::pair{size_t{2}, Overtaker::access},
         .calls = {"stop closed", "ready virtual", "start physical@2 open", "stop fully"},
         .events = {"101", "102"},
         .ending = Ending::accessOff},
        {.name = "another request overtook the physical fallback, which failed anyway",
         .session = physicalDisplay(),
         .later = privateDisplay(2),
         .starts = {Answer::sourceLost, Answer::refusedUnderway},
         .overtake = std::pair{size_t{6}, Overtaker::operation},
         .calls = {"stop keep-muted closed", "ready any", "start virtual@2 yield open", kRetainSourceLost,
                   "stop keep-muted closed", "ready physical", "start physical@2 open", "stop keep-muted closed", "ready any",
                   "start physical@1 yield open"},
         .events = {"101", "102", "101", "102"},
         .scaleInForce = 1},
    };
    return table;
}

// A delegate paired with the website double, whose helper is the helper
// double, with the application's session capture on a scripted capture
// controller; on the system clock (the website takes real time).
class SessionCaptureStartTest : public PairedHelperDoubleTest {
protected:
    void SetUp() override {
        PairedHelperDoubleTest::SetUp();
        platform::UserDefaults::standard().setBool(DiagnosticPreference::key, false);
        helper_->script({"emit " + json{{"event", "coordinator-ready"}}.dump()});
        controller_ = std::make_shared<CaptureController>();
    }

    void TearDown() override {
        if (delegate_) {
            delegate_->stopAccessForLocalTransition();
            waitUntil([&] { return delegateTasksFinished(*delegate_); });
            delegate_.reset();
            finishDestroyedDelegate();
        }
        // Its queues drain and its input monitors end while the case's
        // simulated Mac and home are still there.
        controller_.reset();
        PairedHelperDoubleTest::TearDown();
    }

    // The one place that knows how the session's start reaches the capture controller.
    AppDelegate& launch() {
        auto session = std::make_shared<shell::ControllerSessionCapture>(controller_, capture_);
        delegate_ = std::make_unique<AppDelegate>(
            application_, shell::ShellServices{capture_, std::make_shared<SilentAudio>(), nullptr, nullptr, session});
        delegate_->mainWindow().controls().pairingWebsite->setText(QString::fromStdString(site().origin()));
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        capture_->fenceOpen = [this] { return delegate_->transport().mediaFence().allowed; };
        delegate_->enable();
        EXPECT_TRUE(waitUntil([&] { return delegate_->state().phase == "ready"; })) << statusTrail();
        return *delegate_;
    }

    void beginSession(const char* session, const json& display) {
        const int64_t until = platform::Clock::current().wallMilliseconds() + 600'000;
        delegate_->handle(json{{"event", "start"}, {"session", session}, {"offerUntil", until}, {"display", display}});
    }
    void askForDisplay(json display) {
        display["type"] = "resize";
        delegate_->handle(json{{"event", "input"},
                               {"session", delegate_->sessionLifecycle().activeSession()},
                               {"inputDeadlineUptime", 1e9},
                               {"input", display}});
    }
    void overtake(Overtaker overtaker) {
        switch (overtaker) {
            case Overtaker::session: beginSession(kOtherSession, physicalDisplay()); break;
            case Overtaker::access: delegate_->stop(); break;
            case Overtaker::operation: askForDisplay(physicalDisplay(1)); break;
        }
    }

    // Every task the start began has ended: the start, a failure's cleanup, a Stop's notice.
    bool settled() {
        const std::string& phase = delegate_->state().phase;
        return phase != "connecting" && phase != "checking" && delegateTasksFinished(*delegate_);
    }

    // Keeps every status line seen while waiting: a failure's sentence is soon replaced by the reconnect's.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return testing::waitUntil(
            [&] {
                if (delegate_ && (statuses_.empty() || statuses_.back() != status())) statuses_.push_back(status());
                return done();
            },
            limit);
    }
    std::string status() const { return delegate_->mainWindow().status().text().toStdString(); }
    std::string statusTrail() const {
        std::string trail;
        for (const auto& line : statuses_) trail += line + "\n";
        return trail;
    }
    bool statusSeen(const std::string& line) const {
        return std::find(statuses_.begin(), statuses_.end(), line) != statuses_.end();
    }

    // Runs `row` from the session's start to its end and checks it.
    void run(const Row& row) {
        SCOPED_TRACE(row.name);
        auto& delegate = launch();
        if (row.later) {
            beginSession(kSession, row.session);
            ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected" && settled(); })) << statusTrail();
        }
        capture_->clear();
        capture_->starts = row.starts;
        capture_->streamsOnVirtualDisplay = row.streamsOnVirtualDisplay;
        capture_->parkedNow = row.parked;
        capture_->heldCleanup = row.heldCleanup;
        if (row.overtake)
            capture_->during[row.overtake->first] = [this, overtaker = row.overtake->second] { overtake(overtaker); };
        statuses_.clear();
        if (row.later) {
            askForDisplay(*row.later);
        } else {
            beginSession(kSession, row.session);
        }
        // A failed session is over once the reconnect it asked for has decided
        // (its readiness check is then the last call).
        const auto over = [&] {
            const auto& reconnect = delegate.sessionLifecycle().recoveryTask();
            return settled() && (row.ending != Ending::failed || (reconnect && reconnect->isFinished()));
        };
        ASSERT_TRUE(waitUntil(over)) << statusTrail();

        EXPECT_EQ(capture_->calls, row.calls);
        EXPECT_EQ(capture_->events, row.events);
        const bool failureShown = std::any_of(statuses_.begin(), statuses_.end(), [](const std::string& line) {
            return line.rfind("Desktop could not start: ", 0) == 0;
        });
        const auto& phase = delegate.state().phase;
        const auto fenceOpen = delegate.transport().mediaFence().allowed;
        const json& inForce = delegate.sessionCanvas().displayRequest();
        switch (row.ending) {
            case Ending::connected:
            case Ending::physical: {
                EXPECT_EQ(phase, "connected");
                EXPECT_FALSE(failureShown) << statusTrail();
                EXPECT_TRUE(fenceOpen) << "the stream's media passes";
                const std::string opening = row.ending == Ending::physical
                                                ? std::string(kProportionsKept)
                                                : "Remote control active from " + delegate.browserLabel() + ". ";
                EXPECT_EQ(status(), opening + kStopSentence);
                const bool virtualInForce = row.ending == Ending::physical ? false : row.virtualInForce;
                EXPECT_EQ(inForce.value("virtual", false), virtualInForce) << inForce.dump();
                EXPECT_EQ(inForce.value("scale", 0), row.scaleInForce) << inForce.dump();
                break;
            }
            case Ending::failed:
                EXPECT_TRUE(statusSeen("Desktop could not start: " + row.failure + shell::SessionFailure::accessSuffix))
                    << statusTrail();
                EXPECT_FALSE(fenceOpen) << "no media passes after a failed start";
                EXPECT_TRUE(delegate.sessionLifecycle().activeSession().empty());
                break;
            case Ending::accessOff:
                // The fence as the calls found it is checked above: a retry
                // already under way still opens it for its start, which then
                // finds itself overtaken.
                EXPECT_EQ(phase, "off");
                EXPECT_FALSE(failureShown) << statusTrail();
                break;
        }
    }

    shell::SharedApplication application_{[] {}};
    // The application's capture controller, on which the session's rate calls land.
    std::shared_ptr<CaptureController> controller_;
    std::shared_ptr<ScriptedStartControl> capture_ = std::make_shared<ScriptedStartControl>();
    std::unique_ptr<AppDelegate> delegate_;
    std::vector<std::string> statuses_;
};

// A cap that one session's viewer or network set is lifted when the next
// session starts: its viewer begins from the rates of a fresh capture.
TEST_F(SessionCaptureStartTest, ANewSessionStartsWithoutTheRateCapsOfTheOneBefore) {
    struct Cap {
        const char* name;
        std::vector<json> reports;  // of the viewer of the session before
        std::function<int64_t(CaptureController&)> read;
        int64_t capped;
        int64_t fresh;
    };
    const json slowViewer{{"event", "video-rate"}, {"fps", 30}};
    const json localPath{{"event", "video-path"}, {"local", true}};
    const Cap caps[] = {
        {"the viewer's frame rate", {slowViewer}, [](auto& c) { return c.ratesForTesting().viewerFrameRate(); }, 30, 120},
        {"the frame rate in force", {slowViewer}, [](auto& c) { return c.videoPathForTesting().frameRate(); }, 30, 60},
        {"a local path", {localPath}, [](auto& c) { return c.ratesForTesting().feedbackRate().local ? 1 : 0; }, 1, 0},
        {"the viewer's refresh",
         {localPath, {{"event", "video-presentation"}, {"refreshFps", 50}}},
         [](auto& c) { return c.ratesForTesting().viewerRefresh().value_or(0); },
         60,
         0},
        {"the network's estimate",
         {{{"event", "video-bitrate"}, {"bps", 5'000'000}}},
         [](auto& c) { return c.ratesForTesting().lastEstimate(); },
         5'000'000,
         0},
    };
    auto& delegate = launch();
    const char* sessions[] = {kSession, kOtherSession};
    size_t started = 0;
    const auto startNextSession = [&] {
        beginSession(sessions[started++ % 2], physicalDisplay());
        EXPECT_TRUE(waitUntil([&] { return delegate.state().phase == "connected" && settled(); })) << statusTrail();
    };
    for (const Cap& cap : caps) {
        SCOPED_TRACE(cap.name);
        startNextSession();
        for (json report : cap.reports) {
            report["session"] = delegate.sessionLifecycle().activeSession();
            report["videoReceivedUptime"] = platform::Clock::current().uptimeSeconds();
            delegate.handle(report);
        }
        ASSERT_EQ(cap.read(*controller_), cap.capped) << "the viewer's reports set no cap";
        startNextSession();
        EXPECT_EQ(cap.read(*controller_), cap.fresh);
    }
}

class SessionCaptureStartBranchTest : public SessionCaptureStartTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(SessionCaptureStartBranchTest, CallsTheCaptureInOrderAndEndsTheSessionAsItShould) { run(rows().at(GetParam())); }

// The row's name as the case's name: letters and digits, each word capitalised.
std::string caseName(const ::testing::TestParamInfo<size_t>& info) {
    std::string name;
    bool capital = true;
    for (const char c : std::string(rows().at(info.param).name)) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            capital = true;
            continue;
        }
        name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        capital = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, SessionCaptureStartBranchTest, ::testing::Range<size_t>(0, rows().size()), caseName);

}  // namespace
}  // namespace vantoro::testing
