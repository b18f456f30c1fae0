// fullscreen-stop-child
//
// The application's capture of the fullscreen source the simulated Mac shows
// (the private display, as a browser would ask for it), then its stop. It
// stops itself (SIGSTOP) once the display teardown journal of its run shows
// the split armed and not yet settled, so a test can kill it there. Exits 0
// when the stop ended clean, 1 on an error (a refused start, a held stop), 2
// on bad arguments.
#include <csignal>
#include <cstdio>
#include <filesystem>

#include <QCoreApplication>
#include <QTimer>

#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/files/Directories.h"
#include "tests/support/RunTask.h"

using namespace vantoro;

namespace {

using Teardown = NativeFullscreenTeardownJournal;

// Some run's teardown has normalize confirmed and split armed.
bool splitUnsettled() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(RunPaths::root(), error)) {
        const auto file = entry.path() / Teardown::kFileName;
        if (!std::filesystem::exists(file)) continue;
        const auto bytes = Teardown::read(file);
        if (!bytes) continue;
        using Stage = Teardown::Stage;
        using Outcome = Teardown::Ledger::Outcome;
        if (Teardown::decode(*bytes).hasEntries({{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::unknown}}))
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: fullscreen-stop-child\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    try {
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        CaptureController capture;
        const nlohmann::json request = {{"width", 1280}, {"height", 720}, {"scale", 2}, {"virtual", true}};
        testing::runTask(capture.start(request, {}, {}, std::nullopt, false));
        // The split's reads wait 100 ms each: the watch looks in between.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [] {
            if (splitUnsettled()) std::raise(SIGSTOP);
        });
        watch.start();
        testing::runTask(capture.stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
        if (const auto failure = capture.lastStopFailure()) std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fullscreen-stop-child: %s\n", error.what());
        return 1;
    }
    return 0;
}
