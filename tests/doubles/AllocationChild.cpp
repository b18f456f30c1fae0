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

#include "tests/doubles/SessionChildMain.h"

using namespace vantoro;

namespace {

// The run's journal on disk holds a dispatched move whose effect is not yet proven.
bool dispatchedMoveUnproven(const std::filesystem::path& run) {
    for (const auto& intent : doubles::journalIntents(run)) {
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
    NativeSpacesSession session(run, NativeSpacePolicy::ownerQualification);
    doubles::StopOnce stop([run] { return dispatchedMoveUnproven(run); });
    co_await session.arrange(display, [&] {
        stop.check();
        return Authority{2, 5, true};
    });
}

}  // namespace

int main(int argc, char** argv) { return doubles::runSessionChild(argc, argv, "allocation-child", arrangeOnce); }
