// recovery-progress-child REVIEWED_RUN SELECTED REVIEW_SHA256
//
// Opens the local recovery progress ledger of REVIEWED_RUN (which must
// already exist) for the review its journal retains, and stops itself
// (SIGSTOP) while the ledger, and with it its lock, is open, so a test can
// see the lock held by another process and then kill it there.
// Exits 1 on an error, 2 on bad arguments.
#include <csignal>
#include <cstdio>
#include <string>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/journal/LocalRecoveryChildProof.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryProgress.h"

int main(int argc, char** argv) {
    using namespace vantoro;
    if (argc != 4) return 2;
    const auto selected = platform::Uuid::parse(argv[2]);
    if (!selected) return 2;
    try {
        const DurableJournal reviewed(argv[1], JournalOpening::existingOnly, RunRetirementCheck::readOnly());
        const auto review = LocalRecoveryChildProof::retainedReview(reviewed, *selected, argv[3]);
        const LocalRecoveryProgress progress(argv[1], *selected, argv[3], review, JournalOpening::existingOnly);
        std::raise(SIGSTOP);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
