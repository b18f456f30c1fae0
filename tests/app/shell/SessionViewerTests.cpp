#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QByteArray>
#include <QLocalSocket>
#include <nlohmann/json.hpp>

#include "native/App/transport/TransportRecord.h"
#include "tests/app/shell/ViewerChild.h"
#include "tests/doubles/viewer/ViewerStatus.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/SimTool.h"
#include "tests/support/VantoroTest.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using nlohmann::json;

// The session viewer without its window, with the test as the helper it
// relays for: the event lines the viewer writes are the browser's side of
// the wire, and the test answers typed text as the application does.
class SessionViewerTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        const auto socket = home() / "viewer.relay";
        viewer_ = std::make_unique<ViewerChild>(testBinaryDir() + "/tests/doubles/session-viewer", simToolPath(), socket, home());
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(socket) || viewer_->finished(); })) << viewer_->said();
        helper_.connectToServer(QString::fromStdString(socket.string()));
        ASSERT_TRUE(helper_.waitForConnected(5000)) << helper_.errorString().toStdString();
        helper_.write("{\"BrowserName\":\"the test's browser\"}\n");
        // Input given before the browser connected would go nowhere.
        ASSERT_TRUE(waitUntil([&] {
            const auto events = takeEvents();
            return std::any_of(events.begin(), events.end(),
                               [](const json& event) { return event.value("event", "") == "start"; });
        })) << viewer_->said();
    }

    // The inputs the viewer sent, in order, until `done` holds of them (or
    // the wait's limit passed); each typed text is answered once read.
    std::vector<json> inputsUntil(const std::function<bool(const std::vector<json>&)>& done) {
        std::vector<json> inputs;
        waitUntil([&] {
            for (auto& event : takeEvents()) {
                if (event.value("event", "") != "input") continue;
                const json& input = event.at("input");
                if (input.value("type", "") == "text") answer(input);
                inputs.push_back(input);
            }
            return done(inputs);
        });
        return inputs;
    }

    std::unique_ptr<ViewerChild> viewer_;

private:
    std::vector<json> takeEvents() {
        received_ += helper_.readAll();
        std::vector<json> events;
        for (qsizetype end = received_.indexOf('\n'); end >= 0; end = received_.indexOf('\n')) {
            events.push_back(json::parse(received_.constData(), received_.constData() + end));
            received_.remove(0, end + 1);
        }
        return events;
    }

    void answer(const json& text) {
        const std::string payload =
            json{{"type", "input-result"}, {"operationId", text.at("operationId")}, {"status", "injected"}}.dump();
        const auto header = TransportRecord::header(TransportRecord::inputResult, static_cast<uint32_t>(payload.size()), 0);
        helper_.write(reinterpret_cast<const char*>(header.data()), static_cast<qint64>(header.size()));
        helper_.write(payload.data(), static_cast<qint64>(payload.size()));
    }

    QLocalSocket helper_;
    QByteArray received_;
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

    waitUntil([&] { return toldSent(viewer_->said()).size() >= wire.size(); }, std::chrono::seconds(5));
    EXPECT_EQ(toldSent(viewer_->said()), wire);
}

// Until the first picture the line beneath the viewer's picture says what the
// viewer waits for, where rates of nothing would read as a broken stream; from
// the first picture on it gives the rates.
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
}

}  // namespace
}  // namespace vantoro::testing
