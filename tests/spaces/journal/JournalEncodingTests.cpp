#include <functional>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/journal/JournalFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;
using JournalEncodingTest = RunDirectoryTest;

// A run of real operations, refusals among them (one that fails after it
// began changing its intent): after each, the file holds the whole ledger as
// it is in memory, encoded afresh through a value tree, and a refusal leaves
// ledger and file as they were. The journal re-encodes only what changed, so
// this is what shows that its kept bytes never go stale.
TEST_F(JournalEncodingTest, EveryCommitWritesTheWholeLedgerAsItIsNow) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const Snapshot home = twoDisplays();
    const Snapshot away = movedTo(home, window(41), 11);
    platform::Uuid move, back, create, frame;
    const CompatLease lease{11, 5};
    const BridgeMoveResult result{{"moved", 1}};
    struct Step {
        const char* what;
        std::function<void()> operation;
        std::optional<Case> refusal;
    };
    const Step steps[] = {
        {"prepare", [&] { move = journal.prepare(Command::move(window(41), 10, 11), home, kAuthority); }, {}},
        {"original frame",
         [&] { journal.recordMoveQualification(move, kOriginal, std::nullopt, std::nullopt, std::nullopt); },
         {}},
        {"unknown", [&] { journal.markUnknown(move); }, {}},
        {"lease", [&] { journal.recordCompatLease(move, lease); }, {}},
        {"second lease", [&] { journal.recordCompatLease(move, lease); }, Case::invalidProof},
        {"lease cleared", [&] { journal.clearCompatLease(move, lease, 0); }, {}},
        {"reconciled", [&] { journal.reconcile(move, away, kAuthority); }, {}},
        {"accepted frame",
         [&] { journal.recordMoveQualification(move, std::nullopt, std::nullopt, std::nullopt, kOriginal); },
         {}},
        {"reverse", [&] { back = journal.prepare(Command::move(window(41), 11, 10), away, kAuthority, move); }, {}},
        // Starts the evidence, then refuses the result of a move not yet dispatched.
        {"half-made evidence", [&] { journal.recordMoveQualification(back, kOriginal, result, std::nullopt, std::nullopt); },
         Case::invalidProof},
        {"reverse cancelled", [&] { journal.cancelPrepared(back); }, {}},
        {"relinquished", [&] { journal.relinquishMove(move); }, {}},
        {"frame", [&] { frame = journal.prepareFrame(window(42), 11, kOriginal, kTile); }, {}},
        {"frame unknown", [&] { journal.markFrameUnknown(frame); }, {}},
        {"frame unknown again", [&] { journal.markFrameUnknown(frame); }, Case::invalidProof},
        {"frame applied", [&] { journal.appliedFrame(frame, kTile); }, {}},
        {"frame reused", [&] { journal.prepareFrame(window(42), 11, kTile, kOriginal); }, {}},
        {"create", [&] { create = journal.prepare(Command::create(1), home, kAuthority); }, {}},
        {"create unknown", [&] { journal.markUnknown(create); }, {}},
        {"unknown intent", [&] { journal.markUnknown(platform::Uuid::random()); }, Case::unresolved},
    };
    for (const auto& step : steps) {
        const Ledger before = journal.ledger();
        const auto written = journal.persisted();
        if (step.refusal) {
            EXPECT_EQ(journalErrorOf(step.operation), *step.refusal) << step.what;
            EXPECT_EQ(journal.ledger(), before) << step.what;
            EXPECT_EQ(journal.persisted(), written) << step.what;
        } else {
            step.operation();
        }
        EXPECT_EQ(journal.persisted(), platform::JsonWriter::write(journal.ledger().toJson())) << step.what;
        EXPECT_EQ(readAll(journalFile()), journal.persisted()) << step.what;
    }
    EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).ledger(), journal.ledger());

    // The operations that change the whole ledger (the owned-display record's) encode it afresh.
    DurableJournal owned(freshRun("owned"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    owned.beginOwnedDisplay(ownedBinding());
    owned.armOwnedDisplay(ownedBinding().id);
    EXPECT_EQ(owned.persisted(), platform::JsonWriter::write(owned.ledger().toJson()));
    EXPECT_EQ(readAll(owned.file()), owned.persisted());
}

}  // namespace
