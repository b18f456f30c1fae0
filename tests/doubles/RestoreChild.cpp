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

#include "tests/doubles/SessionChildMain.h"

using namespace vantoro;

namespace {

// The run's journal on disk holds a sent reverse move whose effect is not yet proven.
bool sentReverseUnproven(const std::filesystem::path& run) {
    for (const auto& intent : doubles::journalIntents(run)) {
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
    NativeSpacesSession session(run, NativeSpacePolicy::ownerQualification);
    co_await session.arrange(display, [] { return Authority{2, 5, true}; });
    doubles::StopOnce stop([run] { return sentReverseUnproven(run); });
    co_await session.restore(NativeSpacesSession::LocalAction::authorized, [&]() -> std::optional<LocalSpaceAuthority> {
        stop.check();
        return LocalSpaceAuthority{2, 5};
    });
}

}  // namespace

int main(int argc, char** argv) { return doubles::runSessionChild(argc, argv, "restore-child", arrangeAndRestore); }
