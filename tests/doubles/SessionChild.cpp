// session-child RUN_DIRECTORY MODE [WINDOW PID EPOCH SPACE]
//
// A second process over a Spaces run, as a relaunched application or a crash
// leaves one.
//   arm-and-stop: opens a session over the run, prepares and arms the private
//     display's hold for the main display, then stops itself (SIGSTOP) so the
//     test can kill it with the hold armed.
//   observe-and-stop: as arm-and-stop, but first creates the private display
//     and records it observed (its id, UUID and preimage), as a capture start
//     does, so the killed owner leaves a surface that goes with it.
//   observe-fullscreen-and-stop WINDOW PID EPOCH SPACE: as observe-and-stop
//     for a capture whose source is that window in native fullscreen on
//     that Space.
//   drive: opens a session over the run and tries to drive its owned-display
//     record; prints one line per step, "<step> <result>", where the result is
//     "ok", the JournalError case or "failure: <text>".
// Exits 0 when the mode ran, 1 when the session could not be opened, 2 on
// bad arguments.
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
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

// The fullscreen source named by the four arguments after the mode, if any.
std::optional<NativeFullscreenSource> sourceOf(int argc, char** argv) {
    if (argc != 7) return std::nullopt;
    return NativeFullscreenSource{
        Window{static_cast<uint32_t>(std::stoul(argv[3])), static_cast<int32_t>(std::stol(argv[4])), std::stoull(argv[5])},
        std::stoull(argv[6])};
}

int main(int argc, char** argv) {
    const std::string mode = argc >= 3 ? argv[2] : "";
    const bool fullscreen = mode == "observe-fullscreen-and-stop";
    if (argc != (fullscreen ? 7 : 3) ||
        (mode != "arm-and-stop" && mode != "observe-and-stop" && mode != "drive" && !fullscreen)) {
        std::fprintf(stderr,
                     "usage: session-child RUN_DIRECTORY arm-and-stop|observe-and-stop|drive|observe-fullscreen-and-stop WINDOW "
                     "PID EPOCH SPACE\n");
        return 2;
    }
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
        auto binding = testing::bindingForMainDisplay(desktop);
        binding.source = sourceOf(argc, argv);
        session.prepareOwnedDisplay(binding);
        session.armOwnedDisplay();
        if (mode != "arm-and-stop" && !QCoro::waitFor(createAndObserve(session, desktop))) {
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
