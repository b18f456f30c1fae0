// session-child RUN_DIRECTORY MODE
//
// A second process over a Spaces run, as a relaunched application or a crash
// leaves one.
//   arm-and-stop: opens a session over the run, prepares and arms the private
//     display's hold for the main display, then stops itself (SIGSTOP) so the
//     test can kill it with the hold armed.
//   observe-and-stop: as arm-and-stop, but first creates the private display
//     and records it observed (its id, UUID and preimage), as a capture start
//     does, so the killed owner leaves a surface that goes with it.
//   drive: opens a session over the run and tries to drive its owned-display
//     record; prints one line per step, "<step> <result>", where the result is
//     "ok", the JournalError case or "failure: <text>".
// Exits 0 when the mode ran, 1 when the session could not be opened, 2 on
// bad arguments.
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/ledger/NativeOwnedDisplayRelease.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/VirtualClock.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/DisplayServices.h"
#include "tests/spaces/LiveOwnedDisplay.h"

using namespace vantoro;

namespace {

void report(const char* step, const std::function<void()>& action) {
    std::string result = "ok";
    try {
        action();
    } catch (const JournalError& error) {
        result = name(error.value());
    } catch (const std::exception& error) {
        result = std::string("failure: ") + error.what();
    }
    std::printf("%s %s\n", step, result.c_str());
}

void drive(NativeSpacesSession& session) {
    std::printf("awaitingReview %s\n", session.awaitingReview() ? "true" : "false");
    VTDesktopAdapter desktop;
    const auto binding = testing::bindingForMainDisplay(desktop);
    report("prepare", [&] { session.prepareOwnedDisplay(binding); });
    report("arm", [&] { session.armOwnedDisplay(); });
    report("finish", [&] { session.finishOwnedDisplay(testing::releaseOfLiveDisplay(binding.physical, 9, "UNUSED")); });
    report("ownerCheck", [&] { session.cancelPreparedOwnedDisplayIfUnarmed(); });
}

// Creates the private display and records it in the armed hold; false when
// either fails (a task that throws would never end QCoro::waitFor).
QCoro::Task<bool> createAndObserve(NativeSpacesSession& session, VTDesktopAdapter& desktop) {
    try {
        if (!co_await desktop.adaptWithWidth(1280, 720, 2)) co_return false;
        const uint32_t surface = desktop.displayID();
        const auto uuid = platform::DisplayServices::uuid(surface);
        if (!uuid || !desktop.normalOwnedPreimage()) co_return false;
        session.observeOwnedDisplay(surface, *uuid, platform::JsonWriter::canonical(*desktop.normalOwnedPreimage()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "session-child: %s\n", error.what());
        co_return false;
    }
    co_return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: session-child RUN_DIRECTORY arm-and-stop|observe-and-stop|drive\n");
        return 2;
    }
    const std::string mode = argv[2];
    if (mode != "arm-and-stop" && mode != "observe-and-stop" && mode != "drive") return 2;
    QCoreApplication application(argc, argv);
    platform::VirtualClock clock;
    platform::Clock::setCurrent(&clock);
    try {
        NativeSpacesSession session(argv[1], NativeSpacePolicy::ownerQualification);
        if (mode == "drive") {
            drive(session);
            return 0;
        }
        VTDesktopAdapter desktop;
        session.prepareOwnedDisplay(testing::bindingForMainDisplay(desktop));
        session.armOwnedDisplay();
        if (mode == "observe-and-stop" && !QCoro::waitFor(createAndObserve(session, desktop))) {
            std::fprintf(stderr, "session-child: the private display was not created\n");
            return 1;
        }
        std::raise(SIGSTOP);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "session-child: %s\n", error.what());
        return 1;
    }
    return 0;
}
