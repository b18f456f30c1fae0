// teardown-journal-child RUN_DIRECTORY PHYSICAL VIRTUAL STOP
//
// Drives one display teardown journal over a run directory as the capture
// stop does, with the simulated adapter's display preimage of PHYSICAL and
// VIRTUAL as the binding's preimage and every stage's postimage: creates the
// journal, arms and confirms normalize, split and release and finishes
// verified with an exact final verification. It stops itself (SIGSTOP) at
// STOP so the test can look at the run, kill it or let it go on:
//   created        right after the journal was created, holding the lock;
//   armed-split    right after arm(split) returned;
//   beforeWrite, fileSync, rename, directorySync
//                  at that step of the write of arm(split);
//   none           never.
// Exits 0 once finished verified, 1 on an error, 2 on bad arguments.
#include <csignal>
#include <cstdio>
#include <string>

#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "tests/spaces/TeardownFixtures.h"

using namespace vantoro;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: teardown-journal-child RUN_DIRECTORY PHYSICAL VIRTUAL STOP\n");
        return 2;
    }
    const std::string stopAt = argv[4];
    try {
        const auto preimage = testing::displayPreimageBytes(std::stoul(argv[2]), std::stoul(argv[3]));
        if (!preimage) throw std::runtime_error("the displays have no preimage");
        const auto binding = testing::teardownBindingOf(*preimage);
        bool armingSplit = false;
        const auto stopHere = [&](const std::string& point) {
            if (point == stopAt) std::raise(SIGSTOP);
        };
        NativeFullscreenTeardownJournal journal(argv[1], binding, &SpaceWriterLock::acquireForTeardown,
                                                [&](const std::string& step) {
                                                    if (armingSplit) stopHere(step);
                                                });
        stopHere("created");
        using Stage = NativeFullscreenTeardownJournal::Stage;
        journal.arm(Stage::normalize);
        journal.confirm(Stage::normalize, *preimage);
        armingSplit = true;
        journal.arm(Stage::split);
        armingSplit = false;
        stopHere("armed-split");
        journal.confirm(Stage::split, *preimage);
        journal.arm(Stage::release);
        journal.confirm(Stage::release, *preimage);
        journal.finishVerified(testing::exactFinalVerification(binding));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "teardown-journal-child: %s\n", error.what());
        return 1;
    }
    return 0;
}
