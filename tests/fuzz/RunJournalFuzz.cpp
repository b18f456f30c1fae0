// A run journal's "intents.json": decoded, checked by both of the journal's
// validation steps, then written again, which must read back as the same
// ledger (a record that does not survive its own writer and reader would be
// lost at the next commit).
#include <cstdlib>
#include <iostream>
#include <optional>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/journal/JournalLedgerRules.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/DecodingError.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/PrivateFolder.h"
#include "tests/fuzz/support/Refusals.h"

namespace vantoro::fuzz {
namespace {

void requireRoundTrip(const Ledger& ledger) {
    const std::string encoded = ledger.encode();
    if (Ledger::decode(encoded) == ledger) return;
    std::cerr << "a decoded ledger does not read back as itself from its own encoding: " << encoded << "\n";
    std::abort();
}

}  // namespace

void runJournal(const uint8_t* data, size_t size) {
    std::optional<Ledger> decoded;
    refusalsAllowed<platform::DecodingError>([&] { decoded = Ledger::decode(textOf(data, size)); });
    if (!decoded) return;
    const Ledger& ledger = *decoded;
    const PrivateFolder run;
    refusalsAllowed<JournalError, platform::DecodingError>([&] {
        JournalLedgerRules::validateShape(ledger, run.path());
        JournalLedgerRules::validateContent(ledger);
    });
    requireRoundTrip(ledger);
}

TEST(RunJournalFuzz, ReplaysItsCorpus) { replayCorpus("runJournal", runJournal); }

}  // namespace vantoro::fuzz
