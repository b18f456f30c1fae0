#include <gtest/gtest.h>

#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeOwnedDisplayPreparation.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/SpacesFixtures.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

NativeOwnedDisplayPreparation armed() {
    NativeOwnedDisplayPreparation record{ownedBinding()};
    record.dispatchArmed = true;
    return record;
}

TEST(OwnedDisplayRecordTest, BindingLimits) {
    using Change = std::function<void(NativeOwnedDisplayBinding&)>;
    const std::pair<const char*, Change> cases[] = {
        {"physical 0", [](auto& b) { b.physical = 0; }},
        {"serial 0", [](auto& b) { b.serial = 0; }},
        {"serial above 24 bits", [](auto& b) { b.serial = 16'777'216; }},
        {"owner pid 0", [](auto& b) { b.ownerPID = 0; }},
        {"owner birth 0", [](auto& b) { b.ownerBirth = 0; }},
        {"generation 0", [](auto& b) { b.generation = 0; }},
        {"input epoch at its end", [](auto& b) { b.inputEpoch = ~0ULL; }},
        {"mode wider than its pixels", [](auto& b) { b.mode.pixelWidth = 1000; }},
        {"bounds not the mode's size", [](auto& b) { b.bounds.width = 1919; }},
        {"bounds beyond 1,000,000", [](auto& b) { b.bounds.x = 1'000'000; }},
        {"width 639", [](auto& b) { b.width = 639; }},
        {"height 359", [](auto& b) { b.height = 359; }},
        {"larger side 3841", [](auto& b) { b.width = 3841; }},
        {"smaller side 2161", [](auto& b) { b.width = 2400; b.height = 2161; }},
        {"scale 3", [](auto& b) { b.scale = 3; }},
        {"empty build", [](auto& b) { b.osBuild.clear(); }},
        {"build of 65 bytes", [](auto& b) { b.osBuild = std::string(65, '1'); }},
        {"short source digest", [](auto& b) { b.sourceSHA256 = std::string(63, 'a'); }},
        {"source without a window", [](auto& b) { b.source = NativeFullscreenSource{Window{}, 5}; }},
        {"recovery identity in lower case", [](auto& b) {
             b.recoveryIdentity = NativeOwnedDisplayRecoveryIdentity{108, "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0", kSurfaceUUID};
         }},
    };
    ASSERT_NO_THROW(ownedBinding().validate());
    for (const auto& [what, change] : cases) {
        auto binding = ownedBinding();
        change(binding);
        EXPECT_EQ(journalErrorOf([&] { binding.validate(); }), JournalError::Case::invalidProof) << what;
    }
    auto withExtras = ownedBinding();
    withExtras.source = NativeFullscreenSource{window(9), 12};
    withExtras.recoveryIdentity = NativeOwnedDisplayRecoveryIdentity{108, kSurfaceUUID, kSurfaceUUID};
    EXPECT_NO_THROW(withExtras.validate());
    EXPECT_EQ(NativeOwnedDisplayBinding::fromJson(platform::JsonFields::parse(platform::JsonWriter::write(withExtras.toJson()))), withExtras);
}

TEST(OwnedDisplayRecordTest, LifeCycleFromArmedToReleased) {
    auto record = armed();
    record.observed(9, kSurfaceUUID, preimage(1, 9));
    EXPECT_NO_THROW(record.validate());
    EXPECT_TRUE(record.requiresHold());
    record.finish(releaseOf(record));
    EXPECT_NO_THROW(record.validate());
    EXPECT_FALSE(record.requiresHold());
    const auto json = platform::JsonWriter::write(record.toJson());
    EXPECT_EQ(NativeOwnedDisplayPreparation::fromJson(platform::JsonFields::parse(json)), record);
}

TEST(OwnedDisplayRecordTest, ObservationsAndReleasesThatDoNotFitAreRefused) {
    struct Case {
        const char* what;
        std::function<void(NativeOwnedDisplayPreparation&)> act;
        std::function<void(NativeOwnedDisplayPreparation&)> prepare = [](auto&) {};
    };
    const Case observations[] = {
        {"unarmed", [](auto& r) { r.observed(9, kSurfaceUUID, preimage(1, 9)); }, [](auto& r) { r.dispatchArmed = false; }},
        {"cancelled", [](auto& r) { r.observed(9, kSurfaceUUID, preimage(1, 9)); }, [](auto& r) { r.dispatchArmed = false; r.cancelledBeforeDispatch = true; }},
        {"released", [](auto& r) { r.observed(9, kSurfaceUUID, preimage(1, 9)); }, [](auto& r) {
             r.observed(9, kSurfaceUUID, preimage(1, 9));
             r.finish(releaseOf(r));
         }},
        {"surface 0", [](auto& r) { r.observed(0, kSurfaceUUID, preimage(1, 0)); }},
        {"surface is the physical display", [](auto& r) { r.observed(1, kSurfaceUUID, preimage(1, 1)); }},
        {"not a UUID", [](auto& r) { r.observed(9, "surface", preimage(1, 9)); }},
        {"another surface than recorded", [](auto& r) { r.observed(8, kSurfaceUUID, preimage(1, 8)); },
         [](auto& r) { r.observed(9, kSurfaceUUID, preimage(1, 9)); }},
        {"another UUID than recorded", [](auto& r) { r.observed(9, "1F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0", preimage(1, 9)); },
         [](auto& r) { r.observed(9, kSurfaceUUID, preimage(1, 9)); }},
        {"physical not mirroring", [](auto& r) { r.observed(9, kSurfaceUUID, preimage(1, 9, 5)); }},
        {"surface mirroring", [](auto& r) { r.observed(9, kSurfaceUUID, preimage(1, 9, 0, 1)); }},
        {"other displays", [](auto& r) { r.observed(9, kSurfaceUUID, preimage(2, 9)); }},
        {"empty preimage", [](auto& r) { r.observed(9, kSurfaceUUID, ""); }},
        {"preimage of 4,097 bytes", [](auto& r) { r.observed(9, kSurfaceUUID, preimage(1, 9) + std::string(4097, ' ')); }},
        {"eleven keys", [](auto& r) {
             auto json = platform::JsonFields::parse(preimage(1, 9));
             json["states"][0].erase("modeID");
             r.observed(9, kSurfaceUUID, json.dump());
         }},
        {"zero size", [](auto& r) {
             auto json = platform::JsonFields::parse(preimage(1, 9));
             json["states"][1]["pixelWidth"] = 0;
             r.observed(9, kSurfaceUUID, json.dump());
         }},
        {"finish before observing", [](auto& r) {
             r.finish(NativeOwnedDisplayRelease{1, 9, kSurfaceUUID, r.binding.mode, r.binding.bounds, true, 0, {1}});
         }},
    };
    for (const auto& c : observations) {
        auto record = armed();
        c.prepare(record);
        const auto before = record;
        EXPECT_EQ(journalErrorOf([&] { c.act(record); }), JournalError::Case::invalidProof) << c.what;
        EXPECT_EQ(record, before) << c.what;
    }
    auto record = armed();
    EXPECT_THROW(record.observed(9, kSurfaceUUID, "{states"), platform::DecodingError);
    EXPECT_EQ(record, armed());

    using Release = std::function<void(NativeOwnedDisplayRelease&)>;
    const std::pair<const char*, Release> releases[] = {
        {"other physical", [](auto& r) { r.physical = 2; }},
        {"other surface", [](auto& r) { r.retiredSurface = 8; }},
        {"other UUID", [](auto& r) { r.retiredUUID = "1F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0"; }},
        {"other mode", [](auto& r) { r.mode.modeID = 8; }},
        {"other bounds", [](auto& r) { r.bounds.y = 1; }},
        {"not main", [](auto& r) { r.physicalMain = false; }},
        {"still mirroring", [](auto& r) { r.physicalMirror = 9; }},
        {"surface still online", [](auto& r) { r.online = {1, 9}; }},
        {"physical offline", [](auto& r) { r.online = {2}; }},
        {"duplicate display", [](auto& r) { r.online = {1, 1}; }},
        {"17 displays", [](auto& r) { r.online = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18}; }},
    };
    for (const auto& [what, change] : releases) {
        auto observed = armed();
        observed.observed(9, kSurfaceUUID, preimage(1, 9));
        auto release = releaseOf(observed);
        change(release);
        const auto before = observed;
        EXPECT_EQ(journalErrorOf([&] { observed.finish(release); }), JournalError::Case::invalidProof) << what;
        EXPECT_EQ(observed, before) << what;
    }
}

TEST(OwnedDisplayRecordTest, UnreachableStatesAreCorrupt) {
    auto cancelledArmed = armed();
    cancelledArmed.cancelledBeforeDispatch = true;
    auto surfaceUnarmed = NativeOwnedDisplayPreparation{ownedBinding()};
    surfaceUnarmed.surface = 9;
    surfaceUnarmed.surfaceUUID = kSurfaceUUID;
    surfaceUnarmed.ownedPreimage = preimage(1, 9);
    auto uuidAlone = armed();
    uuidAlone.surfaceUUID = kSurfaceUUID;
    auto surfaceWithoutPreimage = armed();
    surfaceWithoutPreimage.surface = 9;
    surfaceWithoutPreimage.surfaceUUID = kSurfaceUUID;
    auto cancelledReleased = NativeOwnedDisplayPreparation{ownedBinding()};
    cancelledReleased.cancelledBeforeDispatch = true;
    cancelledReleased.released = NativeOwnedDisplayRelease{1, 9, kSurfaceUUID, ownedBinding().mode, ownedBinding().bounds, true, 0, {1}};
    for (const auto* record : {&cancelledArmed, &surfaceUnarmed, &uuidAlone, &surfaceWithoutPreimage, &cancelledReleased}) {
        EXPECT_EQ(journalErrorOf([&] { record->validate(); }), JournalError::Case::corrupt);
    }
    // The replays' own refusals pass through: a preimage `observed` refuses,
    // a release of a display never observed, a binding out of its limits.
    auto badPreimage = armed();
    badPreimage.surface = 9;
    badPreimage.surfaceUUID = kSurfaceUUID;
    badPreimage.ownedPreimage = preimage(1, 9, 5);
    auto releasedUnobserved = armed();
    releasedUnobserved.released = cancelledReleased.released;
    auto badBinding = armed();
    badBinding.binding.scale = 3;
    for (const auto* record : {&badPreimage, &releasedUnobserved, &badBinding}) {
        EXPECT_EQ(journalErrorOf([&] { record->validate(); }), JournalError::Case::invalidProof);
    }
    auto cancelled = NativeOwnedDisplayPreparation{ownedBinding()};
    cancelled.cancelledBeforeDispatch = true;
    EXPECT_NO_THROW(cancelled.validate());
    EXPECT_FALSE(cancelled.requiresHold());
}

using OwnedDisplayRunTest = RunDirectoryTest;

TEST_F(OwnedDisplayRunTest, TheRunDirectoryHoldsOnlyItsKnownFiles) {
    store(ownedDisplayLedger());
    EXPECT_NO_THROW(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()));
    writeFile(run() / ".automatic-retirement-pending-0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0", "{}");
    writeFile(run() / "native-fullscreen-display-teardown.json", "{}");
    EXPECT_NO_THROW(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()));

    const auto pending = run() / ".automatic-retirement-pending-1F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0";
    writeFile(pending, "{}", 0640);
    EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), JournalError::Case::unsafeStorage);
    std::filesystem::remove(pending);

    for (const char* stray : {".automatic-retirement-pending-x", "notes.txt", ".intent-0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0"}) {
        writeFile(run() / stray, "{}");
        EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), JournalError::Case::corrupt) << stray;
        std::filesystem::remove(run() / stray);
    }
}

TEST_F(OwnedDisplayRunTest, OwnedDisplayLedgersKeepTheirShape) {
    Ledger withIntent = ownedDisplayLedger();
    withIntent.intents.push_back(preparedIntent("0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9", Command::create(1)));
    Ledger formatOne = ownedDisplayLedger();
    formatOne.format = 1;
    Ledger badBinding = ownedDisplayLedger();
    badBinding.ownedDisplay->binding.scale = 3;
    const std::pair<const Ledger*, JournalError::Case> cases[] = {
        {&withIntent, JournalError::Case::corrupt},
        {&formatOne, JournalError::Case::corrupt},
        {&badBinding, JournalError::Case::invalidProof},
    };
    for (const auto& [ledger, expected] : cases) {
        store(*ledger);
        EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), expected);
    }
    // No operation adds an intent or a frame intent to an owned-display ledger.
    DurableJournal journal(freshRun("owned"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    journal.beginOwnedDisplay(ownedBinding());
    const std::string bytes = readAll(journal.file());
    EXPECT_EQ(journalErrorOf([&] {
                  journal.prepare(Command::create(1), twoDisplays(), Authority{7, 3, true});
              }),
              JournalError::Case::recoveryOnly);
    EXPECT_EQ(journalErrorOf([&] {
                  journal.prepareFrame(window(42), 11, Rect{0, 0, 800, 600}, Rect{0, 0, 960, 1080});
              }),
              JournalError::Case::recoveryOnly);
    EXPECT_FALSE(journal.poisoned());
    EXPECT_EQ(readAll(journal.file()), bytes);
}

}  // namespace
