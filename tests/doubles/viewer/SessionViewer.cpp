// session-viewer SOCKET --sim TOOL [--headless FRAME_FILE]
//
// Plays the browser on the phone for an application whose helper is the
// helper double relaying over SOCKET (scripts/try-session.sh): it listens
// there, connects once the application configured its helper, asks for the
// main display, decodes the H.264 records with libavcodec and shows them in
// a window titled as the phone's view, with what it waits for until the first
// picture and then the frame rate and bitrate it measures. Once the stream is
// on it offers its demo and comes to the front when no question of the
// application has the keyboard:
// "Play the demo" sends a click, a drag, a wheel turn and typed text, and
// after each says what the simulated Mac received (TOOL is its
// `vantoro-sim`, asked for its `hid-log`), as it says after a pause what the
// Mac received of the person's own input. Closing the window sends the
// browser's stop. With --headless there is no window: pictures go to
// FRAME_FILE and the input and the demo's request come from standard input
// (HeadlessViewer.h).
// Says each step on standard output. Exits 0 once the session ended, 1 when
// it cannot listen, 2 on bad arguments.
#include <time.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "tests/doubles/H264Decoder.h"
#include "tests/doubles/viewer/BrowserSession.h"
#include "tests/doubles/viewer/HandInputReport.h"
#include "tests/doubles/viewer/HeadlessViewer.h"
#include "tests/doubles/viewer/HidReport.h"
#include "tests/doubles/viewer/VideoMeter.h"
#include "tests/doubles/viewer/ViewerDemo.h"
#include "tests/doubles/viewer/ViewerStatus.h"
#include "tests/doubles/viewer/ViewerWindow.h"

using namespace vantoro::testing;

namespace {

struct Arguments {
    QString socket;
    std::string tool;
    std::optional<std::string> frameFile;
};

std::optional<Arguments> parse(int argc, char** argv) {
    if (argc != 4 && argc != 6) return std::nullopt;
    if (std::string(argv[2]) != "--sim") return std::nullopt;
    Arguments arguments{QString::fromLocal8Bit(argv[1]), argv[3], std::nullopt};
    if (argc == 6) {
        if (std::string(argv[4]) != "--headless") return std::nullopt;
        arguments.frameFile = argv[5];
    }
    return arguments;
}

void say(const std::string& line) {
    std::printf("session-viewer: %s\n", line.c_str());
    std::fflush(stdout);
}

int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The phone asks for the main display at its own size in points.
nlohmann::json mainDisplay() { return {{"virtual", false}, {"scale", 1}, {"width", 1280}, {"height", 800}}; }

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = parse(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: session-viewer SOCKET --sim TOOL [--headless FRAME_FILE]\n");
        return 2;
    }
    std::unique_ptr<QCoreApplication> application;
    if (arguments->frameFile) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        application = std::make_unique<QApplication>(argc, argv);
    }
    H264Decoder decoder;
    VideoMeter meter;
    HidReport report(arguments->tool);
    std::unique_ptr<ViewerWindow> window;
    std::unique_ptr<HeadlessViewer> headless;
    std::unique_ptr<ViewerDemo> demo;
    std::unique_ptr<HandInputReport> handInput;
    bool streamed = false;
    const auto streamStarted = [&] {
        if (streamed) return;
        streamed = true;
        report.newEvents();  // what came before the session is not the viewer's
        if (window) {
            say("the stream is on: answer the application's questions; the phone's view then comes to the front: press "
                "\"Play the demo\" there, or click and type there yourself");
            window->streamStarted();
        } else {
            say("the stream is on: send play-demo for the demo");
        }
    };

    BrowserSession session(
        arguments->socket, mainDisplay(),
        {say,
         [&](std::vector<uint8_t> unit, int64_t presentationTime) {
             meter.add(unit.size());
             auto pictures = decoder.decode(&unit);
             const int64_t decoded = monotonicNanoseconds();
             for (auto& picture : pictures) {
                 if (window) window->showPicture(picture);
                 if (headless) headless->showPicture(std::move(picture), decoded, presentationTime);
             }
         },
         [&](const nlohmann::json&) { streamStarted(); },
         [&](const nlohmann::json& result) {
             // What was typed is told from the Mac's own log; only a refusal is news here.
             const std::string status = result.value("status", std::string());
             if (status != "injected") {
                 say("the Mac answered typed text " + result.value("operationId", std::string()) + ": " + status);
             }
         },
         [&] {
             say("the session is over");
             QCoreApplication::quit();
         },
         [&](const nlohmann::json& input) {
             if (headless) headless->inputSent(input);
         }});
    if (!decoder.opened()) {
        say("libavcodec has no H.264 decoder");
        return 1;
    }
    if (const auto refused = session.listen()) {
        say("cannot listen on " + arguments->socket.toStdString() + ": " + *refused);
        return 1;
    }
    say("waiting for the application's helper on " + arguments->socket.toStdString());

    demo = std::make_unique<ViewerDemo>(session, report, say, [&] {
        if (window) window->demoFinished();
    });
    QTimer measuring;
    if (arguments->frameFile) {
        headless = std::make_unique<HeadlessViewer>(session, *arguments->frameFile, say, [&] { demo->play(); });
    } else {
        handInput = std::make_unique<HandInputReport>(session, report, say);
        window = std::make_unique<ViewerWindow>(
            session, ViewerWindow::Handlers{[&] { session.stop(); }, [&] { demo->play(); }, [&] { handInput->inputGiven(); }});
        window->setWindowTitle("The phone's view of the Mac");
        window->show();
        const auto showStatus = [&] { window->setStatus(ViewerStatus::text(session.stage(), meter)); };
        showStatus();
        QObject::connect(&measuring, &QTimer::timeout, showStatus);
        measuring.start(500);
    }
    return application->exec();
}
