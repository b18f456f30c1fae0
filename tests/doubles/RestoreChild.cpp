// restore-child RUN_DIRECTORY DISPLAY
//
// Opens a Spaces session over RUN_DIRECTORY, arranges DISPLAY over the
// simulated Mac this process shares with the test (its own executable is the
// calibration child allocation starts: with "--owned-sticky-calibration-child"
// it is that child), then restores the run. It stops itself (SIGSTOP) at the
// first check after a reverse move was sent while the reverse is still
// journaled unknown, before its proof, so a test can kill it there. Exits 0
// when it was let go on and the restore completed, 1 on an error, 2 on bad
// arguments; as the calibration child, the child's status.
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

// The run's journal on disk holds a sent reverse move whose effect is not yet proven.
bool sentReverseUnproven(const std::filesystem::path& run) {
    const auto bytes = DurableJournal::readSecure(run / DurableJournal::kFileName);
    if (!bytes) return false;
    const auto ledger = nlohmann::json::parse(*bytes);
    for (const auto& intent : ledger.at("intents")) {
        const auto dispatch = intent.find("moveDispatch");
        const auto reverseOf = intent.find("reverseOf");
        if (reverseOf != intent.end() && !reverseOf->is_null() && intent.at("phase") == "effectUnknown" &&
            dispatch != intent.end() && dispatch->is_object() && dispatch->at("stage") == "returned") {
            return true;
        }
    }
    return false;
}

QCoro::Task<void> arrangeAndRestore(std::filesystem::path run, uint32_t display) {
    int status = 0;
    try {
        NativeSpacesSession session(run, NativeSpacePolicy::ownerQualification);
        co_await session.arrange(display, [] { return Authority{2, 5, true}; });
        bool stopped = false;
        co_await session.restore(NativeSpacesSession::LocalAction::authorized, [&]() -> std::optional<LocalSpaceAuthority> {
            if (!stopped && sentReverseUnproven(run)) {
                stopped = true;
                std::raise(SIGSTOP);
            }
            return LocalSpaceAuthority{2, 5};
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "restore-child: %s\n", error.what());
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
        std::fprintf(stderr, "usage: restore-child RUN_DIRECTORY DISPLAY\n");
        return 2;
    }
    const std::filesystem::path run = argv[1];
    const auto display = static_cast<uint32_t>(std::stoul(argv[2]));
    QCoreApplication application(argc, argv);
    QTimer::singleShot(0, &application, [run, display] { arrangeAndRestore(run, display); });
    return application.exec();
}
