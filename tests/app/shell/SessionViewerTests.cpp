#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QByteArray>
#include <QLocalSocket>
#include <nlohmann/json.hpp>

#include "native/App/transport/TransportRecord.h"
#include "platform/sim/SyntheticEventTap.h"
#include "platform/types/SyntheticEvent.h"
#include "tests/app/shell/ViewerChild.h"
#include "tests/doubles/viewer/BrowserSession.h"
#include "tests/doubles/viewer/HandInputReport.h"
#include "tests/doubles/viewer/HidReport.h"
#include "tests/doubles/viewer/ViewerStatus.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/SimTool.h"
#include "tests/support/VantoroTest.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using nlohmann::json;

// The helper's end of the viewer's relay, played by the test: the event
// lines the viewer writes are the browser's side of the wire, and the test
// answers typed text as the application does.
class RelayedHelper {
public:
    // Connects to the viewer listening at `socket`, configures its browser and
    // waits for the browser's start; the reason when that fails.
    std::optional<std::string> connect(const std::filesystem::path& socket) {
        socket_.connectToServer(QString::fromStdString(socket.string()));
        if (!socket_.waitForConnected(5000)) return socket_.errorString().toStdString();
        socket_.write("{\"BrowserName\":\"the test's browser\"}\n");
        // Input given before the browser connected would go nowhere.
        const bool started = waitUntil([&] {
            const auto events = takeEvents();
            return std::any_of(events.begin(), events.end(),
                               [](const json& event) { return event.value("event", "") == "start"; });
        });
        if (!started) return "the browser did not start";
        return std::nullopt;
    }

    // The inputs the viewer sent since the last call, in order.
    std::vector<json> takeInputs() {
        std::vector<json> inputs;
        for (auto& event : takeEvents()) {
            if (event.value("event", "") == "input") inputs.push_back(event.at("input"));
        }
        return inputs;
    }

    void answer(const json& text) {
        const std::string payload =
            json{{"type", "input-result"}, {"operationId", text.at("operationId")}, {"status", "injected"}}.dump();
        const auto header = TransportRecord::header(TransportRecord::inputResult, static_cast<uint32_t>(payload.size()), 0);
        socket_.write(reinterpret_cast<const char*>(header.data()), static_cast<qint64>(header.size()));
        socket_.write(payload.data(), static_cast<qint64>(payload.size()));
    }

private:
    std::vector<json> takeEvents() {
        received_ += socket_.readAll();
        std::vector<json> events;
        for (qsizetype end = received_.indexOf('\n'); end >= 0; end = received_.indexOf('\n')) {
            events.push_back(json::parse(received_.constData(), received_.constData() + end));
            received_.remove(0, end + 1);
        }
        return events;
    }

    QLocalSocket socket_;
    QByteArray received_;
};

// The session viewer without its window, with the test as the helper it relays for.
class SessionViewerTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        const auto socket = home() / "viewer.relay";
        viewer_ = std::make_unique<ViewerChild>(testBinaryDir() + "/tests/doubles/session-viewer", simToolPath(), socket, home());
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(socket) || viewer_->finished(); })) << viewer_->said();
        const auto refused = helper_.connect(socket);
        ASSERT_FALSE(refused) << *refused << "\n" << viewer_->said();
    }

    // The inputs the viewer sent, in order, until `done` holds of them (or
    // the wait's limit passed); each typed text is answered once read.
    std::vector<json> inputsUntil(const std::function<bool(const std::vector<json>&)>& done) {
        std::vector<json> inputs;
        waitUntil([&] {
            for (auto& input : helper_.takeInputs()) {
                if (input.value("type", "") == "text") helper_.answer(input);
                inputs.push_back(std::move(input));
            }
            return done(inputs);
        });
        return inputs;
    }

    // Waits until the viewer has run every command line given before this
    // one: it answers a line it cannot run at once, in turn.
    bool commandsRun() {
        const std::string mark = "mark-" + std::to_string(++marks_);
        viewer_->command(mark);
        const auto marked = [&] { return viewer_->said().find("unknown command: " + mark + "\n") != std::string::npos; };
        waitUntil([&] { return marked() || viewer_->finished(); });
        return marked();
    }

    std::unique_ptr<ViewerChild> viewer_;

private:
    RelayedHelper helper_;
    int marks_ = 0;
};

std::string typedText(const std::vector<json>& inputs) {
    std::string text;
    for (const auto& input : inputs) {
        if (input.value("type", "") == "text") text += input.value("text", "");
    }
    return text;
}

bool turnsTheWheel(const std::vector<json>& inputs) {
    return std::any_of(inputs.begin(), inputs.end(), [](const json& input) { return input.value("type", "") == "wheel"; });
}

size_t countOf(const std::string& said, const std::string& line) {
    size_t count = 0;
    for (size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + line.size())) ++count;
    return count;
}

// The lines the viewer began with "sent: ", without that.
std::vector<std::string> toldSent(const std::string& said) {
    std::vector<std::string> told;
    const std::string mark = "session-viewer: sent: ";
    for (size_t at = said.find(mark); at != std::string::npos; at = said.find(mark, at)) {
        at += mark.size();
        told.push_back(said.substr(at, said.find('\n', at) - at));
    }
    return told;
}

// Typed text goes a few characters at a time, each piece once the Mac
// answered the one before; a wheel turn given meanwhile waits behind the
// text instead of landing in the middle of its words, and the viewer tells
// each input when it goes, not when it is given.
TEST_F(SessionViewerTest, AWheelTurnGivenWhileTextIsTypedFollowsTheText) {
    viewer_->command("type Hello Mac");
    viewer_->command("scroll 0.5 0.5 300");
    ASSERT_TRUE(commandsRun()) << viewer_->said();
    // Nothing is answered yet: only the first piece has gone out.
    const auto toldBeforeAnswers = toldSent(viewer_->said());
    const auto inputs =
        inputsUntil([](const std::vector<json>& sent) { return typedText(sent) == "Hello Mac" && turnsTheWheel(sent); });

    std::vector<std::string> order;
    std::vector<std::string> wire;
    for (const auto& input : inputs) {
        order.push_back(input.value("type", ""));
        wire.push_back(input.dump());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"text", "text", "text", "move", "wheel"})) << viewer_->said();
    EXPECT_EQ(typedText(inputs), "Hello Mac");
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(toldBeforeAnswers, std::vector<std::string>{wire.front()});

    waitUntil([&] { return toldSent(viewer_->said()).size() >= wire.size(); }, std::chrono::seconds(5));
    EXPECT_EQ(toldSent(viewer_->said()), wire);
}

// Text that is not UTF-8 can come only from the headless viewer's standard
// input; the viewer refuses it whole and goes on, and valid text of several
// bytes a character is cut between characters.
TEST_F(SessionViewerTest, TextThatIsNotUtf8IsRefusedAndValidTextGoesOutWhole) {
    const struct {
        const char* name;
        std::string text;
        // The pieces that go out; none when the text is refused.
        std::vector<std::string> pieces;
    } rows[] = {
        // Bytes in octal: \200 continues a character, \377 is in no UTF-8
        // text, \303 starts a character of two bytes ("\303\274" is "ü").
        {"a continuation byte first", "\200abc", {}},
        {"a byte no UTF-8 has", "a\377b", {}},
        {"a character cut short at the end", "ab\303", {}},
        {"characters of two bytes", "Gr\303\274\303\237e aus K\303\266ln", {"Gr\303\274\303\237", "e au", "s K\303\266", "ln"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t refusals = countOf(viewer_->said(), "session-viewer: not typed: the text is not UTF-8\n");
        viewer_->command("type " + row.text);
        ASSERT_TRUE(commandsRun()) << viewer_->said();
        std::string whole;
        for (const auto& piece : row.pieces) whole += piece;
        const auto inputs = row.pieces.empty()
                                ? std::vector<json>{}
                                : inputsUntil([&](const std::vector<json>& sent) { return typedText(sent) == whole; });
        std::vector<std::string> pieces;
        for (const auto& input : inputs) pieces.push_back(input.value("text", ""));
        EXPECT_EQ(pieces, row.pieces);
        EXPECT_EQ(countOf(viewer_->said(), "session-viewer: not typed: the text is not UTF-8\n") - refusals,
                  row.pieces.empty() ? 1u : 0u)
            << viewer_->said();
    }
    EXPECT_FALSE(viewer_->finished()) << viewer_->said();
}

// The viewer's window lists what the simulated Mac received of the input
// given by hand (HandInputReport), here without a window: the test gives the
// input, plays the helper, and plays the application by posting each input's
// events at the Mac's HID event tap.
class HandInputReportTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        const auto socket = home() / "viewer.relay";
        session_ =
            std::make_unique<BrowserSession>(QString::fromStdString(socket.string()), json::object(), BrowserSession::Handlers{});
        ASSERT_FALSE(session_->listen());
        report_ =
            std::make_unique<HandInputReport>(*session_, hidReport_, [&](const std::string& line) { told_.push_back(line); });
        const auto refused = helper_.connect(socket);
        ASSERT_FALSE(refused) << *refused;
    }
    void TearDown() override {
        report_.reset();
        session_.reset();
        VantoroTest::TearDown();
    }

    // Posts the events of `inputs` at the Mac's event tap, at once, as the
    // application does on a display of 1280 x 800 points.
    void post(const std::vector<json>& inputs) {
        simulatedMac().transact([&](sim::SimState& state) {
            for (const json& input : inputs) {
                platform::SyntheticEvent event;
                event.location = {input.value("x", 0.0) * 1280, input.value("y", 0.0) * 800};
                const std::string type = input.value("type", "");
                if (type == "text") {
                    event.type = platform::EventType::keyDown;
                    event.text = QString::fromStdString(input.value("text", "")).toStdU16String();
                } else if (type == "move") {
                    event.type = platform::EventType::mouseMoved;
                } else if (type == "wheel") {
                    event.type = platform::EventType::scrollWheel;
                    event.wheel1 = -static_cast<int32_t>(input.value("dy", 0.0));
                }
                sim::SyntheticEventTap::deliver(state, event);
            }
        });
    }

    std::unique_ptr<BrowserSession> session_;
    std::unique_ptr<HandInputReport> report_;
    RelayedHelper helper_;
    // What the report said, in order.
    std::vector<std::string> told_;

private:
    HidReport hidReport_{simToolPath()};
};

std::string lines(const std::vector<std::string>& told) {
    std::string all;
    for (const auto& line : told) all += line + "\n";
    return all;
}

// Wheel turns given while typed text goes out are sent as its typing ends,
// and reach the Mac after the listing first read its log: the listing still
// gives them, in order, without waiting for more input. So it does for each
// burst, the next one given once all of the one before can have landed.
TEST_F(HandInputReportTest, InputSentAsTheTypingEndsIsListedOnceTheMacHasIt) {
    const std::string move = "the simulated Mac received: 1 pointer moves to (640, 400)";
    const std::string wheel = "the simulated Mac received: scroll wheel by -100 at (640, 400)";
    // When the listing told the burst before's text, and so began waiting for the rest of it.
    std::optional<std::chrono::steady_clock::time_point> textTold;
    for (const std::string text : {"quick brown fox jumps", "over the lazy dog"}) {
        SCOPED_TRACE(text);
        if (textTold) {
            const auto landed = *textTold + HandInputReport::kLanding;
            ASSERT_TRUE(waitUntil([&] { return std::chrono::steady_clock::now() >= landed; }));
        }
        told_.clear();
        session_->type(text);
        report_->inputGiven();
        for (int notch = 0; notch < 3; ++notch) {
            session_->scroll({0.5, 0.5}, 100);
            report_->inputGiven();
        }
        const std::string typed = "the simulated Mac received: typed \"" + text + "\"";
        // The Mac types each piece and answers it; what waited behind the text
        // it takes in only once the listing has told the text.
        std::vector<json> behindText;
        ASSERT_TRUE(waitUntil([&] {
            for (const json& input : helper_.takeInputs()) {
                if (input.value("type", "") != "text") {
                    behindText.push_back(input);
                    continue;
                }
                post({input});
                helper_.answer(input);
            }
            return behindText.size() == 6 && !told_.empty();
        })) << lines(told_);
        textTold = std::chrono::steady_clock::now();
        ASSERT_EQ(told_, std::vector<std::string>{typed});
        post(behindText);

        const std::vector<std::string> listing{typed, move, wheel, move, wheel, move, wheel};
        waitUntil([&] { return told_.size() >= listing.size(); }, std::chrono::seconds(10));
        EXPECT_EQ(told_, listing);
    }
}

// Until the first picture the line beneath the viewer's picture says what the
// viewer waits for, where rates of nothing would read as a broken stream; from
// the first picture on it gives the rates and the count of pictures, "picture"
// for one.
TEST(ViewerStatusTest, SaysWhatTheViewerWaitsForUntilTheFirstPicture) {
    using Stage = BrowserSession::Stage;
    VideoMeter meter;
    const struct {
        Stage stage;
        const char* waitsFor;
    } stages[] = {{Stage::listening, "questions"}, {Stage::asked, "stream"}, {Stage::streaming, "first picture"}};
    for (const auto& row : stages) {
        const QString text = ViewerStatus::text(row.stage, meter);
        EXPECT_TRUE(text.contains(row.waitsFor)) << text.toStdString();
        EXPECT_FALSE(text.contains("frames/s")) << text.toStdString();
    }
    meter.add(2000);
    const QString measured = ViewerStatus::text(Stage::streaming, meter);
    EXPECT_TRUE(measured.startsWith("1.0 frames/s")) << measured.toStdString();
    EXPECT_TRUE(measured.endsWith("(1 picture, 2 kB in all)")) << measured.toStdString();
    meter.add(1000);
    const QString counted = ViewerStatus::text(Stage::streaming, meter);
    EXPECT_TRUE(counted.endsWith("(2 pictures, 3 kB in all)")) << counted.toStdString();
}

}  // namespace
}  // namespace vantoro::testing
