// journal-crash-child RUN_DIRECTORY STEP LEDGER_JSON
//
// Replaces the run's existing "intents.json" with LEDGER_JSON through the
// journal's commit (under the run's writer lock, only over the bytes it read)
// and, when the commit reaches STEP ("beforeWrite", "fileSync", "rename" or
// "directorySync"), stops itself so the test can kill it at exactly that
// point. Exits 0 after a commit that did not stop, 1 on an error, 2 on bad
// arguments.
#include <csignal>
#include <cstdio>
#include <string>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/journal/RunJournalCommit.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: journal-crash-child RUN_DIRECTORY STEP LEDGER_JSON\n");
        return 2;
    }
    const std::string stopAt = argv[2];
    try {
        const auto target = vantoro::DurableJournal::commitTarget(argv[1]);
        vantoro::RunJournalCommit::State state{vantoro::DurableJournal::readSecure(target.directory / target.fileName)};
        const std::string next = vantoro::Ledger::decode(argv[3]).encode();
        vantoro::RunJournalCommit::commit(
            target, state, [&] { return next; },
            [&](const std::string& step) {
                if (step == stopAt) std::raise(SIGSTOP);
            });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "journal-crash-child: %s\n", error.what());
        return 1;
    }
    return 0;
}
