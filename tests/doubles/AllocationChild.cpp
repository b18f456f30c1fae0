// allocation-child RUN_DIRECTORY DISPLAY
//
// Opens a Spaces session over RUN_DIRECTORY and arranges DISPLAY over the
// simulated Mac this process shares with the test, qualifying sticky windows
// as allocation does (its own executable is the calibration child it starts:
// with "--owned-sticky-calibration-child" it is that child). It stops itself
// (SIGSTOP) at the first check after a move was dispatched while the move is
// still journaled unknown, before its proof, so a test can kill it there.
// Exits 0 when it was let go on and the arrangement completed, 1 on an
// error, 2 on bad arguments; as the calibration child, the child's status.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"

using namespace vantoro;

namespace {

// The run's journal on disk holds a dispatched move whose effect is not yet proven.
bool dispatchedMoveUnproven(const std::filesystem::path& run) {
    const auto bytes = DurableJournal::readSecure(run / DurableJournal::kFileName);
    if (!bytes) return false;
    const auto ledger = nlohmann::json::parse(*bytes);
    for (const auto& intent : ledger.at("intents")) {
        if (!intent.at("command").contains("move") || intent.at("phase") != "effectUnknown") continue;
        const auto evidence = intent.find("moveQualification");
        if (evidence != intent.end() && evidence->is_object() && evidence->contains("nativeResult") &&
            !evidence->at("nativeResult").is_null()) {
            return true;
        }
    }
    return false;
}

QCoro::Task<void> arrangeOnce(std::filesystem::path run, uint32_t display) {
    int status = 0;
    try {
        NativeSpacesSession session(run, NativeSpacePolicy::ownerQualification);
        bool stopped = false;
        co_await session.arrange(display, [&] {
            if (!stopped && dispatchedMoveUnproven(run)) {
                stopped = true;
                std::raise(SIGSTOP);
            }
            return Authority{2, 5, true};
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "allocation-child: %s\n", error.what());
        status = 1;
    }
    QCoreApplication::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--owned-sticky-calibration-child") == 0) {
        return NativeSpacesSession::runOwnedStickyCalibrationChild();
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: allocation-child RUN_DIRECTORY DISPLAY\n");
        return 2;
    }
    const std::filesystem::path run = argv[1];
    const auto display = static_cast<uint32_t>(std::stoul(argv[2]));
    QCoreApplication application(argc, argv);
    QTimer::singleShot(0, &application, [run, display] { arrangeOnce(run, display); });
    return application.exec();
}
