// capture-child RUN_FILE
//
// The capture controller in a process of its own, as the application runs
// it: starts a capture on the private virtual display in native desktop
// mode, writes the owned display's run directory to RUN_FILE once the stream
// runs, then stops itself (SIGSTOP) so the test can kill it while it streams.
// Exits 1 when the capture did not start, 2 on bad arguments.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"

using namespace vantoro;

namespace {

// Never throws: a task that throws would never end QCoro::waitFor.
QCoro::Task<bool> startOnPrivateDisplay(CaptureController& capture) {
    try {
        const nlohmann::json request = {{"width", 1280}, {"height", 720}, {"scale", 2}, {"virtual", true}};
        auto starting = capture.start(request);
        co_await std::move(starting);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "capture-child: %s\n", error.what());
        co_return false;
    }
    co_return capture.stream() && capture.ownedDisplaySession();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: capture-child RUN_FILE\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    CaptureController capture;
    if (!QCoro::waitFor(startOnPrivateDisplay(capture))) return 1;
    std::ofstream(argv[1]) << capture.ownedDisplaySession()->directory().string() << std::flush;
    std::raise(SIGSTOP);
    return 0;
}
