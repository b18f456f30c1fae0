#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "tests/spaces/LiveOwnedDisplay.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/RunTask.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "platform/encoding/Base64.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;

using JournalOwnedDisplayTest = RunDirectoryTest;

TEST_F(JournalOwnedDisplayTest, TheRecordHoldsItsRunFromBeginUntilRelease) {
    const auto id = ownedBinding().id;
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    EXPECT_FALSE(RunHolds::ownedDisplayHolds(journal));
    journal.beginOwnedDisplay(ownedBinding());
    EXPECT_EQ(Ledger::decode(readAll(journalFile())).format, 3);
    EXPECT_TRUE(RunHolds::ownedDisplayHolds(journal));
    journal.armOwnedDisplay(id);
    EXPECT_TRUE(RunHolds::ownedDisplayHolds(journal));
    journal.observeOwnedDisplay(id, 9, kSurfaceUUID, preimage(1, 9));
    EXPECT_TRUE(RunHolds::ownedDisplayHolds(journal));
    {
        // A crash here leaves a record that says the display may exist; the
        // next owner of the run sees the hold and may not advance the record.
        DurableJournal recovered(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
        EXPECT_TRUE(RunHolds::ownedDisplayHolds(recovered));
        EXPECT_EQ(journalErrorOf([&] { recovered.finishOwnedDisplay(id, releaseOf(*recovered.ledger().ownedDisplay)); }),
                  Case::recoveryOnly);
        EXPECT_EQ(journalErrorOf([&] { recovered.observeOwnedDisplay(id, 9, kSurfaceUUID, preimage(1, 9)); }), Case::recoveryOnly);
    }
    journal.finishOwnedDisplay(id, releaseOf(*journal.ledger().ownedDisplay));
    EXPECT_FALSE(RunHolds::ownedDisplayHolds(journal));
    EXPECT_FALSE(RunHolds::ownedDisplayHolds(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check())));

    DurableJournal unarmed(freshRun("unarmed"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    unarmed.beginOwnedDisplay(ownedBinding());
    unarmed.cancelUnarmedOwnedDisplay(id);
    EXPECT_FALSE(RunHolds::ownedDisplayHolds(unarmed));
}

std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST_F(JournalOwnedDisplayTest, ThePrivateDisplayIsJournaledFromBeginToRelease) {
    VTDesktopAdapter desktop;
    const auto binding = bindingForMainDisplay(desktop);
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    journal.beginOwnedDisplay(binding);
    journal.armOwnedDisplay(binding.id);
    ASSERT_TRUE(runTask(desktop.adaptWithWidth(1280, 720, 2)));
    const uint32_t surface = desktop.displayID();
    const auto surfaceUUID = platform::DisplayServices::uuid(surface).value();
    ASSERT_TRUE(desktop.normalOwnedPreimage());
    const auto ownedPreimage = platform::JsonWriter::canonical(*desktop.normalOwnedPreimage());
    journal.observeOwnedDisplay(binding.id, surface, surfaceUUID, ownedPreimage);
    // The capture observes again after every settle; the same display only replaces the preimage.
    journal.observeOwnedDisplay(binding.id, surface, surfaceUUID, ownedPreimage);
    EXPECT_TRUE(RunHolds::ownedDisplayHolds(journal));

    ASSERT_TRUE(desktop.closeChecked());
    journal.finishOwnedDisplay(binding.id, releaseOfLiveDisplay(binding.physical, surface, surfaceUUID));
    EXPECT_FALSE(RunHolds::ownedDisplayHolds(journal));
    EXPECT_FALSE(RunHolds::ownedDisplayHolds(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check())));

    const auto stored = nlohmann::ordered_json::parse(readAll(journalFile()));
    EXPECT_EQ(stored.at("format"), 3);
    EXPECT_TRUE(stored.at("intents").empty());
    const auto& owned = stored.at("ownedDisplay");
    EXPECT_EQ(keysOf(owned), (std::vector<std::string>{"binding", "dispatchArmed", "cancelledBeforeDispatch", "surface", "surfaceUUID",
                                                       "ownedPreimage", "released"}));
    EXPECT_EQ(keysOf(owned.at("binding")),
              (std::vector<std::string>{"id", "physical", "serial", "ownerPID", "ownerBirth", "mode", "bounds", "generation", "inputEpoch",
                                        "width", "height", "scale", "osBuild", "sourceSHA256", "recoveryIdentity"}));
    EXPECT_EQ(keysOf(owned.at("binding").at("recoveryIdentity")), (std::vector<std::string>{"minimumReader", "hostUUID", "physicalUUID"}));
    EXPECT_EQ(keysOf(owned.at("released")),
              (std::vector<std::string>{"physical", "retiredSurface", "retiredUUID", "mode", "bounds", "physicalMain", "physicalMirror", "online"}));
    const auto decoded = platform::Base64::decode(owned.at("ownedPreimage").get<std::string>());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), ownedPreimage);
    EXPECT_EQ(owned.at("surface"), surface);
    EXPECT_EQ(owned.at("released").at("online"), nlohmann::ordered_json::array({binding.physical}));
}

TEST_F(JournalOwnedDisplayTest, OnlyAnEmptyNewLedgerBeginsARecord) {
    DurableJournal withIntent(freshRun("intent"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    withIntent.cancelPrepared(withIntent.prepare(Command::create(1), twoDisplays(), Authority{1, 1, true}));
    DurableJournal withFrame(freshRun("frame"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    withFrame.prepareFrame(window(41), 10, Rect{0, 0, 800, 600}, Rect{0, 0, 900, 600});
    DurableJournal recovered(DurableJournal(freshRun("recovered"), JournalOpening::createIfMissing, RunRetirementReceipts::check()).directory(),
                             JournalOpening::existingOnly, RunRetirementReceipts::check());
    for (auto* journal : {&withIntent, &withFrame, &recovered}) {
        const std::string bytes = readAll(journal->file());
        EXPECT_EQ(journalErrorOf([&] { journal->beginOwnedDisplay(ownedBinding()); }), Case::recoveryOnly);
        EXPECT_EQ(readAll(journal->file()), bytes);
    }
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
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
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    journal.beginOwnedDisplay(ownedBinding());
    journal.armOwnedDisplay(ownedBinding().id);
    // A retirement receipt that does not validate, a stray file in the run, a
    // file changed by another writer: each is an error, not "no hold".
    const auto receipt = run() / RunRetirementReceipts::fileName(RunRetirementReceipts::Kind::split);
    writeFile(receipt, "{}");
    EXPECT_ANY_THROW(RunHolds::ownedDisplayHolds(journal));
    std::filesystem::remove(receipt);
    writeFile(run() / "notes.txt", "");
    EXPECT_EQ(journalErrorOf([&] { RunHolds::ownedDisplayHolds(journal); }), Case::corrupt);
    std::filesystem::remove(run() / "notes.txt");
    EXPECT_TRUE(RunHolds::ownedDisplayHolds(journal));

    // Another writer observed the display since this journal last wrote.
    Ledger observed = journal.ledger();
    observed.ownedDisplay->observed(9, kSurfaceUUID, preimage(1, 9));
    store(observed);
    DurableJournal other(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_EQ(journalErrorOf([&] { RunHolds::ownedDisplayHolds(journal); }), Case::unresolved);
    EXPECT_TRUE(RunHolds::ownedDisplayHolds(other));

    // A retirement receipt is asked even where there is no record.
    DurableJournal plain(freshRun("plain"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    writeFile(plain.directory() / RunRetirementReceipts::fileName(RunRetirementReceipts::Kind::ownedDisplayObserved), "{}");
    EXPECT_ANY_THROW(RunHolds::ownedDisplayHolds(plain));
}

// A release whose commit failed at the file's sync changed the record in
// memory only: the file still says the display may exist. The poisoned
// journal answers nothing from that memory, so the run is never let go on it.
TEST_F(JournalOwnedDisplayTest, AReleaseThatNeverReachedTheDiskIsNoAnswer) {
    bool failSync = false;
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check(), [&](const std::string& step) {
        if (failSync && step == "fileSync") throw JournalError(Case::durability);
    });
    const auto id = ownedBinding().id;
    journal.beginOwnedDisplay(ownedBinding());
    journal.armOwnedDisplay(id);
    journal.observeOwnedDisplay(id, 9, kSurfaceUUID, preimage(1, 9));
    const std::string observed = readAll(journalFile());
    failSync = true;
    EXPECT_EQ(journalErrorOf([&] { journal.finishOwnedDisplay(id, releaseOf(*journal.ledger().ownedDisplay)); }), Case::durability);
    ASSERT_TRUE(journal.poisoned());
    ASSERT_EQ(readAll(journalFile()), observed);
    ASSERT_TRUE(journal.ledger().ownedDisplay->released.has_value()) << "the release was made in memory";

    EXPECT_EQ(journalErrorOf([&] { journal.currentLedgerBytes(); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { journal.ownedDisplayRecordHolds(); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { RunHolds::ownedDisplayHolds(journal); }), Case::unresolved);
    EXPECT_TRUE(RunHolds::ownedDisplayHolds(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check())));
}

}  // namespace
