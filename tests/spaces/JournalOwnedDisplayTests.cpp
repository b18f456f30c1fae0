#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/RunRetirementReceipts.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;

using JournalOwnedDisplayTest = RunDirectoryTest;

TEST_F(JournalOwnedDisplayTest, TheRecordHoldsItsRunFromBeginUntilRelease) {
    const auto id = ownedBinding().id;
    DurableJournal journal(run(), false);
    EXPECT_FALSE(journal.hasOwnedDisplayHold());
    journal.beginOwnedDisplay(ownedBinding());
    EXPECT_EQ(Ledger::decode(readAll(journalFile())).format, 3);
    EXPECT_TRUE(journal.hasOwnedDisplayHold());
    journal.armOwnedDisplay(id);
    EXPECT_TRUE(journal.hasOwnedDisplayHold());
    journal.observeOwnedDisplay(id, 9, kSurfaceUUID, preimage(1, 9));
    EXPECT_TRUE(journal.hasOwnedDisplayHold());
    {
        // A crash here leaves a record that says the display may exist; the
        // next owner of the run sees the hold and may not advance the record.
        DurableJournal recovered(run(), true);
        EXPECT_TRUE(recovered.hasOwnedDisplayHold());
        EXPECT_EQ(journalErrorOf([&] { recovered.finishOwnedDisplay(id, releaseOf(*recovered.ledger().ownedDisplay)); }),
                  Case::recoveryOnly);
        EXPECT_EQ(journalErrorOf([&] { recovered.observeOwnedDisplay(id, 9, kSurfaceUUID, preimage(1, 9)); }), Case::recoveryOnly);
    }
    journal.finishOwnedDisplay(id, releaseOf(*journal.ledger().ownedDisplay));
    EXPECT_FALSE(journal.hasOwnedDisplayHold());
    EXPECT_FALSE(DurableJournal(run(), true).hasOwnedDisplayHold());

    DurableJournal unarmed(freshRun("unarmed"), false);
    unarmed.beginOwnedDisplay(ownedBinding());
    unarmed.cancelUnarmedOwnedDisplay(id);
    EXPECT_FALSE(unarmed.hasOwnedDisplayHold());
}

TEST_F(JournalOwnedDisplayTest, OnlyAnEmptyNewLedgerBeginsARecord) {
    DurableJournal withIntent(freshRun("intent"), false);
    withIntent.cancelPrepared(withIntent.prepare(Command::create(1), twoDisplays(), Authority{1, 1, true}));
    DurableJournal withFrame(freshRun("frame"), false);
    withFrame.prepareFrame(window(41), 10, Rect{0, 0, 800, 600}, Rect{0, 0, 900, 600});
    DurableJournal recovered(DurableJournal(freshRun("recovered"), false).directory(), true);
    for (auto* journal : {&withIntent, &withFrame, &recovered}) {
        const std::string bytes = readAll(journal->file());
        EXPECT_EQ(journalErrorOf([&] { journal->beginOwnedDisplay(ownedBinding()); }), Case::recoveryOnly);
        EXPECT_EQ(readAll(journal->file()), bytes);
    }
    DurableJournal journal(run(), false);
    auto invalid = ownedBinding();
    invalid.scale = 3;
    EXPECT_EQ(journalErrorOf([&] { journal.beginOwnedDisplay(invalid); }), Case::invalidProof);
    EXPECT_EQ(journal.ledger().format, 1);
    EXPECT_FALSE(journal.ledger().ownedDisplay.has_value());
    // A preimage of exactly 4,096 bytes is the largest accepted.
    journal.beginOwnedDisplay(ownedBinding());
    journal.armOwnedDisplay(ownedBinding().id);
    std::string padded = preimage(1, 9);
    padded.append(4096 - padded.size(), ' ');
    journal.observeOwnedDisplay(ownedBinding().id, 9, kSurfaceUUID, padded);
    EXPECT_EQ(journal.ledger().ownedDisplay->ownedPreimage, padded);
    EXPECT_EQ(journalErrorOf([&] { journal.observeOwnedDisplay(ownedBinding().id, 9, kSurfaceUUID, padded + " "); }),
              Case::invalidProof);
}

TEST_F(JournalOwnedDisplayTest, TheHoldIsNeverDeniedOnDoubt) {
    DurableJournal journal(run(), false);
    journal.beginOwnedDisplay(ownedBinding());
    journal.armOwnedDisplay(ownedBinding().id);
    // A retirement receipt that does not validate, a stray file in the run, a
    // file changed by another writer: each is an error, not "no hold".
    const auto receipt = run() / RunRetirementReceipts::fileName(RunRetirementReceipts::Kind::split);
    writeFile(receipt, "{}");
    EXPECT_ANY_THROW(journal.hasOwnedDisplayHold());
    std::filesystem::remove(receipt);
    writeFile(run() / "notes.txt", "");
    EXPECT_EQ(journalErrorOf([&] { journal.hasOwnedDisplayHold(); }), Case::corrupt);
    std::filesystem::remove(run() / "notes.txt");
    EXPECT_TRUE(journal.hasOwnedDisplayHold());

    DurableJournal other(run(), true);
    other.change([](Ledger& ledger) { ledger.run = platform::Uuid::random(); });
    EXPECT_EQ(journalErrorOf([&] { journal.hasOwnedDisplayHold(); }), Case::unresolved);
    EXPECT_TRUE(other.hasOwnedDisplayHold());

    // A retirement receipt is asked even where there is no record.
    DurableJournal plain(freshRun("plain"), false);
    writeFile(plain.directory() / RunRetirementReceipts::fileName(RunRetirementReceipts::Kind::ownedDisplayObserved), "{}");
    EXPECT_ANY_THROW(plain.hasOwnedDisplayHold());
}

}  // namespace
