// journal-crash-child RUN_DIRECTORY STEP LEDGER_JSON
//
// Opens the run's existing journal, replaces its ledger with LEDGER_JSON
// through a normal commit and, when the commit reaches STEP ("beforeWrite",
// "fileSync", "rename" or "directorySync"), stops itself so the test can kill
// it at exactly that point. Exits 0 after a commit that did not stop, 1 on an
// error, 2 on bad arguments.
#include <csignal>
#include <cstdio>
#include <string>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: journal-crash-child RUN_DIRECTORY STEP LEDGER_JSON\n");
        return 2;
    }
    const std::string stopAt = argv[2];
    try {
        vantoro::DurableJournal journal(argv[1], vantoro::JournalOpening::existingOnly, vantoro::RunRetirementReceipts::check(),
                                        [&](const std::string& step) {
            if (step == stopAt) std::raise(SIGSTOP);
        });
        const vantoro::Ledger next = vantoro::Ledger::decode(argv[3]);
        journal.change([&](vantoro::Ledger& ledger) { ledger = next; });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "journal-crash-child: %s\n", error.what());
        return 1;
    }
    return 0;
}
