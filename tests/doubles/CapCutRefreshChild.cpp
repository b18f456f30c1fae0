// capcut-refresh-child RUN_DIRECTORY GENERATION PID BIRTH WINDOW FULLSCREEN X Y WIDTH HEIGHT [PHASE=0|1|-]...
//
// A capture that ran a CapCut refresh and ended, as the application leaves
// one: over the Spaces run it prepares, arms, creates and observes the private
// display (generation 1) and releases it with the physical display restored;
// then it opens the refresh journal of CapCut's window (pid, birth, window
// number, full screen 0 or 1, frame) for capture GENERATION and
// records each PHASE with its full-screen value (- for none). Prints the
// refresh id and exits 0; 1 when a step failed, 2 on bad arguments.
#include <cstdio>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/VirtualClock.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/DisplayServices.h"
#include "tests/spaces/LiveOwnedDisplay.h"

using namespace vantoro;

namespace {

QCoro::Task<bool> releaseOwnedDisplay(NativeSpacesSession& session, VTDesktopAdapter& desktop, uint32_t physical) {
    try {
        if (!co_await desktop.adaptWithWidth(1280, 720, 2)) co_return false;
        const uint32_t surface = desktop.displayID();
        const auto uuid = platform::DisplayServices::uuid(surface);
        if (!uuid || !desktop.normalOwnedPreimage()) co_return false;
        session.observeOwnedDisplay(surface, *uuid, platform::JsonWriter::canonical(*desktop.normalOwnedPreimage()));
        if (!desktop.closeChecked()) co_return false;
        session.finishOwnedDisplay(testing::releaseOfLiveDisplay(physical, surface, *uuid));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "capcut-refresh-child: %s\n", error.what());
        co_return false;
    }
    co_return true;
}

CapCutRefreshTarget targetFrom(char** argv) {
    CapCutRefreshTarget target;
    target.identity = CapCutRefreshIdentity{std::stoi(argv[3]), std::stoull(argv[4]), static_cast<uint32_t>(std::stoul(argv[5]))};
    target.originalFullscreen = std::string(argv[6]) == "1";
    target.originalFrame = DiagnosticRect{std::stod(argv[7]), std::stod(argv[8]), std::stod(argv[9]), std::stod(argv[10])};
    return target;
}

void recordPhase(CapCutRefreshJournal& journal, const std::string& argument) {
    const auto separator = argument.find('=');
    const std::string value = argument.substr(separator + 1);
    const std::optional<bool> fullscreen = value == "-" ? std::nullopt : std::optional<bool>(value == "1");
    journal.record(argument.substr(0, separator), fullscreen);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 11) {
        std::fprintf(
            stderr, "usage: capcut-refresh-child RUN GENERATION PID BIRTH WINDOW FULLSCREEN X Y WIDTH HEIGHT [PHASE=0|1|-]...\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    platform::VirtualClock clock;
    platform::Clock::setCurrent(&clock);
    try {
        NativeSpacesSession session(argv[1], NativeSpacePolicy::ownerQualification);
        VTDesktopAdapter desktop;
        const auto binding = testing::bindingForMainDisplay(desktop);
        session.prepareOwnedDisplay(binding);
        session.armOwnedDisplay();
        if (!QCoro::waitFor(releaseOwnedDisplay(session, desktop, binding.physical))) return 1;
        CapCutRefreshJournal journal(targetFrom(argv), std::stoll(argv[2]));
        for (int index = 11; index < argc; ++index) recordPhase(journal, argv[index]);
        std::printf("%s\n", journal.binding().id.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "capcut-refresh-child: %s\n", error.what());
        return 1;
    }
    return 0;
}
