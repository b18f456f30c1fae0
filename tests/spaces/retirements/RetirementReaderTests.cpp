#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/NativeFullscreenAutomaticRetirement.h"
#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"
#include "native/SpacesRuntime/retirements/PinnedFullscreenReview.h"
#include "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenSplitRetirementReview.h"
#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/encoding/Sha256.h"
#include "tests/spaces/RunFixtures.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Observed = NativeOwnedDisplayObservedRetirement;
namespace Automatic = NativeFullscreenAutomaticRetirement;

constexpr const char* kPhysicalUUID = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
constexpr const char* kSurfaceUUID = "1E2D3C4B-5A69-4788-97A6-B5C4D3E2F100";
constexpr int32_t kReviewerPID = 4242;
constexpr uint64_t kReviewerBirth = 99;

// A sample that proves the binding's owner gone and its physical display back,
// alone online, showing desktop 10 with one window of another process.
Observed::Observation observation(const NativeOwnedDisplayBinding& binding, double uptime) {
    Observed::Observation read;
    read.uptime = uptime;
    read.ownerAbsent = true;
    read.ownerProof = {binding.ownerPID, binding.ownerBirth, 0, 0, 0, 0, kReviewerPID, kReviewerPID, 0, 648, kReviewerBirth, ::getuid()};
    read.physical = {binding.physical, kPhysicalUUID, binding.mode, binding.bounds, true, 0, 10};
    read.online = {{binding.physical, kPhysicalUUID}};
    read.raw = RawSpaceObservation::make({Space{10, binding.physical, true}}, {RawSpaceWindow{window(41), {10}}}, std::nullopt, std::nullopt, true);
    return read;
}

std::string manifestListing(std::vector<std::string> sources, const char* version = "0.1.119") {
    platform::JsonFields::OrderedJson files = platform::JsonFields::OrderedJson::object();
    for (const auto& source : sources) files[source + ".cpp"] = std::string(64, 'f');
    return platform::JsonWriter::write(platform::JsonFields::OrderedJson{{"realm", "vantoro-mac-v1"}, {"version", version}, {"files", files}});
}

class RetirementReaderTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        run_ = NativeSpaceStorage::newRun();
    }
    const std::filesystem::path& run() const { return run_; }
    platform::Uuid runID() const { return *platform::Uuid::parse(run_.filename().string()); }
    void writeReceipt(const char* name, const platform::JsonFields::OrderedJson& receipt, mode_t mode = 0600) {
        writeFile(run_ / name, ReceiptFiles::encode(receipt), mode);
    }

private:
    std::filesystem::path run_;
};

// --- The owned-display observed retirement, for a record never armed ---

class ObservedRetirementTest : public RetirementReaderTest {
protected:
    void SetUp() override {
        RetirementReaderTest::SetUp();
        ledger_ = ownedDisplayLedger().encode();
        writeFile(run() / DurableJournal::kFileName, ledger_);
    }
    const std::string& ledger() const { return ledger_; }

    Observed::Receipt receipt() const {
        const auto record = *Ledger::decode(ledger_).ownedDisplay;
        Observed::Receipt receipt;
        receipt.minimumReader = 102;
        receipt.directoryID = runID();
        receipt.journalRun = Ledger::decode(ledger_).run;
        receipt.ledgerSHA256 = platform::Sha256::hex(ledger_);
        receipt.pins = {{DurableJournal::kFileName, platform::Sha256::hex(ledger_)}};
        receipt.preparation = record;
        receipt.physicalUUID = kPhysicalUUID;
        receipt.reads = {observation(record.binding, 10.0), observation(record.binding, 10.5)};
        receipt.reviewerManifest = manifestListing({"native/SpacesRuntime/NativeOwnedDisplayObservedRetirement"}, "0.1.114");
        receipt.reviewerSHA256 = platform::Sha256::hex(receipt.reviewerManifest);
        receipt.osBuild = record.binding.osBuild;
        receipt.hostUUID = ReceiptFiles::hostUUID();
        receipt.reviewerPID = kReviewerPID;
        receipt.local = LocalSpaceAuthority{kReviewerBirth, 0};
        receipt.disposition = "unarmed-preparation-relinquished-no-display-effect";
        receipt.historicalOutcome = "prepared-unarmed-original-preserved";
        return receipt;
    }

private:
    std::string ledger_;
};

TEST_F(ObservedRetirementTest, AValidReceiptEndsTheOwnedDisplayHold) {
    EXPECT_FALSE(Observed::completed(run(), ledger()));
    EXPECT_FALSE(Observed::completed(run(), std::nullopt));
    {
        DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
        EXPECT_TRUE(RunHolds::ownedDisplayHolds(journal));
    }
    SpaceWriterLock lock;
    EXPECT_THROW(lock.acquire(std::nullopt, true), NativeSpaceFailure);

    writeReceipt(Observed::kReceiptName, receipt().toJson());
    EXPECT_TRUE(Observed::completed(run(), ledger()));
    DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_FALSE(RunHolds::ownedDisplayHolds(journal));
    lock.acquire(std::nullopt, false);
    EXPECT_TRUE(lock.held());
    // A retired run takes no further journal write: the check every commit
    // asks first answers that the run is retired.
    EXPECT_TRUE(RunRetirementReceipts::check().retired(run(), journal.persisted()));
}

TEST_F(ObservedRetirementTest, AReceiptThatNoLongerValidatesIsAnError) {
    using Edit = std::function<void(Observed::Receipt&)>;
    const struct {
        const char* what;
        Edit edit;
        JournalError::Case expected;
    } cases[] = {
        {"reader 101 for a record never armed", [](auto& r) { r.minimumReader = 101; }, JournalError::Case::invalidProof},
        {"another Mac", [](auto& r) { r.hostUUID = "00000000-0000-4000-8000-000000000001"; }, JournalError::Case::invalidProof},
        {"reads 2.5 s apart", [](auto& r) { r.reads[1].uptime = 12.5; }, JournalError::Case::invalidProof},
        {"a window of the owner still there",
         [](auto& r) {
             for (auto& read : r.reads) read.raw.windows.front().window.pid = r.preparation.binding.ownerPID;
         },
         JournalError::Case::invalidProof},
        {"a read by another process", [](auto& r) { r.reviewerPID = 4243; }, JournalError::Case::invalidProof},
        {"an armed record's manifest version", [](auto& r) {
             r.reviewerManifest = manifestListing({"native/SpacesRuntime/NativeOwnedDisplayObservedRetirement"}, "0.1.102");
             r.reviewerSHA256 = platform::Sha256::hex(r.reviewerManifest);
         },
         JournalError::Case::invalidProof},
    };
    for (const auto& c : cases) {
        auto broken = receipt();
        c.edit(broken);
        writeReceipt(Observed::kReceiptName, broken.toJson());
        EXPECT_EQ(journalErrorOf([&] { Observed::completed(run(), ledger()); }), c.expected) << c.what;
        std::filesystem::remove(run() / Observed::kReceiptName);
    }

    auto extraKey = receipt().toJson();
    extraKey["note"] = "x";
    writeReceipt(Observed::kReceiptName, extraKey);
    EXPECT_EQ(journalErrorOf([&] { Observed::completed(run(), ledger()); }), JournalError::Case::invalidProof);

    writeReceipt(Observed::kReceiptName, receipt().toJson());
    EXPECT_EQ(journalErrorOf([&] { Observed::completed(run(), std::nullopt); }), JournalError::Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { Observed::completed(run(), ledger() + " "); }), JournalError::Case::unresolved);
    writeFile(run() / "desktop-visits.json", "{}");
    EXPECT_EQ(journalErrorOf([&] { Observed::completed(run(), ledger()); }), JournalError::Case::unresolved);
    std::filesystem::remove(run() / "desktop-visits.json");
    ::chmod((run() / Observed::kReceiptName).c_str(), 0640);
    EXPECT_EQ(journalErrorOf([&] { Observed::completed(run(), ledger()); }), JournalError::Case::unsafeStorage);
}

TEST(RetirementObservationTest, SamplesAreComparedAndHashedWithoutTheirUptime) {
    const auto binding = ownedBinding();
    const auto first = observation(binding, 10.0);
    auto later = observation(binding, 11.0);
    later.ownerProof.controlBirth = 5;
    EXPECT_FALSE(Observed::sameState(first, later));
    EXPECT_EQ(Observed::observationHash(first), Observed::observationHash(later));
    later = observation(binding, 11.0);
    EXPECT_TRUE(Observed::sameState(first, later));
    later.raw.spaces.push_back(Space{11, binding.physical, true});
    EXPECT_NE(Observed::observationHash(first), Observed::observationHash(later));
    EXPECT_TRUE(platform::Sha256::isDigest(Observed::observationHash(first)));
}

// --- The automatic retirement of a held display teardown ---

class AutomaticRetirementTest : public RetirementReaderTest {
protected:
    void SetUp() override {
        RetirementReaderTest::SetUp();
        record_ = NativeOwnedDisplayPreparation{ownedBinding()};
        auto& binding = record_.binding;
        binding.source = fullscreenSource();
        binding.recoveryIdentity = NativeOwnedDisplayRecoveryIdentity{108, ReceiptFiles::hostUUID(), kPhysicalUUID};
        record_.dispatchArmed = true;
        record_.observed(kVirtual, kSurfaceUUID, preimage(kPhysical, kVirtual));
        Ledger ledger = ledgerOf({}, 3);
        ledger.ownedDisplay = record_;
        writeFile(run() / DurableJournal::kFileName, ledger.encode());
        run_ = ledger.run;

        NativeFullscreenTeardownLedger teardown = teardownLedger({TeardownOutcome::unknown}, true, false);
        teardown.binding.osBuild = binding.osBuild;
        teardown.binding.navigation = NativeFullscreenCleanupNavigation{10, 900, 5, false};
        writeTeardown(run(), teardown);
        writeNavigation(run(), FullscreenNavigationJournal::kNavigationFile, {navigationRecord(FullscreenNavigationRecord::Phase::confirmed)});
    }

    FullscreenRetirementReceipt receipt() const {
        FullscreenRetirementReceipt receipt;
        receipt.foreground = FullscreenForeground{900, 5, 10};
        receipt.minimumReader = 108;
        receipt.directoryID = runID();
        receipt.journalRun = run_;
        for (const char* name : {DurableJournal::kFileName, FullscreenNavigationJournal::kNavigationFile, NativeFullscreenTeardownJournal::kFileName}) {
            receipt.pins[name] = platform::Sha256::hex(readAll(run() / name));
        }
        receipt.physicalUUID = kPhysicalUUID;
        receipt.reads = {observation(record_.binding, 20.0), observation(record_.binding, 21.0)};
        receipt.reviewerManifest = manifestListing({"native/SpacesRuntime/NativeFullscreenAutomaticRetirement", "native/SpacesRuntime/NativeOwnedDisplayPreparation",
                                             "native/SpacesRuntime/NativeOwnedDisplayOwnerAbsence", "native/SpacesRuntime/Journal",
                                             "native/SpacesRuntime/SpaceWriterLock", "native/App/main",
                                             "native/SpacesRuntime/NativeFullscreenTeardownJournal"});
        receipt.reviewerSHA256 = platform::Sha256::hex(receipt.reviewerManifest);
        receipt.hostUUID = ReceiptFiles::hostUUID();
        receipt.osBuild = "24F74";
        receipt.reviewerPID = kReviewerPID;
        receipt.local = LocalSpaceAuthority{kReviewerBirth, 0};
        receipt.disposition = Automatic::kDisposition;
        receipt.historicalOutcome = Automatic::kHistoricalOutcome;
        return receipt;
    }

private:
    NativeOwnedDisplayPreparation record_;
    platform::Uuid run_;
};

TEST_F(AutomaticRetirementTest, AValidReceiptRetiresTheHeldTeardown) {
    EXPECT_TRUE(NativeFullscreenTeardownJournal::requiresHold(run()));
    EXPECT_FALSE(Automatic::completed(run()));
    EXPECT_NO_THROW(Automatic::context(run()));
    writeReceipt(Automatic::kReceiptName, receipt().toJson());
    writeFile(run() / ".automatic-retirement-pending-8A7B6C5D-4E3F-4A1B-9C8D-7E6F5A4B3C2D", "{}");
    EXPECT_TRUE(Automatic::completed(run()));
    EXPECT_FALSE(RunHolds::teardownHolds(run()));
    DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_FALSE(RunHolds::ownedDisplayHolds(journal));
    SpaceWriterLock lock;
    lock.acquire(std::nullopt, false);
    EXPECT_TRUE(lock.held());
}

TEST_F(AutomaticRetirementTest, TheReceiptBindsTheRunAsItIs) {
    writeReceipt(Automatic::kReceiptName, receipt().toJson());
    const std::string teardown = readAll(run() / NativeFullscreenTeardownJournal::kFileName);

    writeFile(run() / NativeFullscreenTeardownJournal::kFileName, teardown + " ");
    EXPECT_EQ(journalErrorOf([&] { Automatic::completed(run()); }), JournalError::Case::invalidProof);
    writeFile(run() / NativeFullscreenTeardownJournal::kFileName, teardown);
    EXPECT_TRUE(Automatic::completed(run()));

    writeFile(run() / ".hidden", "");
    EXPECT_EQ(journalErrorOf([&] { Automatic::completed(run()); }), JournalError::Case::unresolved);
    std::filesystem::remove(run() / ".hidden");
    writeFile(run() / ".automatic-retirement-pending-8A7B6C5D-4E3F-4A1B-9C8D-7E6F5A4B3C2D", "{}", 0640);
    EXPECT_EQ(journalErrorOf([&] { Automatic::completed(run()); }), JournalError::Case::unsafeStorage);
}

TEST_F(AutomaticRetirementTest, EveryReceiptRuleIsChecked) {
    using Edit = std::function<void(FullscreenRetirementReceipt&)>;
    const struct {
        const char* what;
        Edit edit;
    } cases[] = {
        {"reads 2.001 s apart", [](auto& r) { r.reads[1].uptime = 22.001; }},
        {"equal uptimes", [](auto& r) { r.reads[1].uptime = 20.0; }},
        {"the private display still online", [](auto& r) { r.reads[1].online.push_back({kVirtual, kSurfaceUUID}); }},
        {"a foreground on another Space", [](auto& r) { r.foreground->space = 11; }},
        {"a manifest without the writer lock's source", [](auto& r) {
             r.reviewerManifest = manifestListing({"native/SpacesRuntime/NativeFullscreenAutomaticRetirement"});
             r.reviewerSHA256 = platform::Sha256::hex(r.reviewerManifest);
         }},
        {"reader 107", [](auto& r) { r.minimumReader = 107; }},
        {"another physical display UUID", [](auto& r) { r.physicalUUID = kSurfaceUUID; }},
    };
    for (const auto& c : cases) {
        auto broken = receipt();
        c.edit(broken);
        writeReceipt(Automatic::kReceiptName, broken.toJson());
        EXPECT_EQ(journalErrorOf([&] { Automatic::completed(run()); }), JournalError::Case::invalidProof) << c.what;
    }
    auto missing = receipt().toJson();
    missing.erase("foreground");
    writeReceipt(Automatic::kReceiptName, missing);
    EXPECT_EQ(journalErrorOf([&] { Automatic::completed(run()); }), JournalError::Case::invalidProof);
    std::filesystem::remove(run() / Automatic::kReceiptName);
    std::filesystem::create_symlink(home() / "elsewhere", run() / Automatic::kReceiptName);
    EXPECT_EQ(journalErrorOf([&] { Automatic::completed(run()); }), JournalError::Case::unsafeStorage);
}

// --- Readers whose receipts this build never admits ---

TEST_F(RetirementReaderTest, PinnedReviewsAdmitNoRunOfThisBuild) {
    EXPECT_FALSE(NativeFullscreenNormalizationReview::review().admitsRun(run().filename().string()));
    const struct {
        const char* name;
        std::function<bool()> completed;
        bool foreground;
    } readers[] = {
        {NativeFullscreenNormalizationReview::kReceiptName, [&] { return NativeFullscreenNormalizationReview::review().completed(run()); }, false},
        {NativeFullscreenSourceEndedRetirementReview::kReceiptName,
         [&] { return NativeFullscreenSourceEndedRetirementReview::review().completed(run()); }, true},
        {NativeFullscreenSplitRetirementReview::kReceiptName, [&] { return NativeFullscreenSplitRetirementReview::review().completed(run()); }, true},
    };
    FullscreenRetirementReceipt receipt;
    receipt.reads = {observation(ownedBinding(), 1.0)};
    for (const auto& reader : readers) {
        EXPECT_FALSE(reader.completed()) << reader.name;
        auto json = receipt.toJson();
        if (reader.foreground) json["foreground"] = FullscreenForeground{1, 2, 3}.toJson();
        writeReceipt(reader.name, json);
        EXPECT_EQ(journalErrorOf([&] { reader.completed(); }), JournalError::Case::invalidProof) << reader.name;
        json["extra"] = 1;
        writeReceipt(reader.name, json);
        EXPECT_EQ(journalErrorOf([&] { reader.completed(); }), JournalError::Case::invalidProof) << reader.name;
        std::filesystem::remove(run() / reader.name);
    }
    EXPECT_EQ(journalErrorOf([&] { NativeFullscreenSplitRetirementReview::review().requireOriginal(run(), std::string(64, 'a')); }),
              JournalError::Case::invalidProof);
}

TEST_F(RetirementReaderTest, TheOwnerArrangementRetirementAdmitsOnlyItsPinnedRun) {
    EXPECT_FALSE(NativeOwnerArrangementRetirement::completed(run()));
    platform::JsonFields::OrderedJson observationJson = {{"raw", observation(ownedBinding(), 1.0).raw.toJson()},
                                               {"windows", platform::JsonFields::OrderedJson::array()},
                                               {"absentIDs", platform::JsonFields::OrderedJson::array()},
                                               {"display", 1},
                                               {"current", 10},
                                               {"frontPID", 900}};
    platform::JsonFields::OrderedJson receipt = {{"format", 1}, {"parentRun", runID().string()}, {"journalRun", runID().string()},
                                       {"ledgerSHA256", NativeOwnerArrangementRetirement::kPinnedLedgerSHA256},
                                       {"priorEmptyVisitsSHA256", NativeOwnerArrangementRetirement::kPinnedPriorEmptyVisitsSHA256},
                                       {"fingerprints", platform::JsonFields::OrderedJson::object()}, {"reviewerSourceManifest", ""},
                                       {"reviewerSourceSHA256", std::string(64, 'a')}, {"osBuild", "24F74"},
                                       {"local", LocalSpaceAuthority{1, 0}.toJson()},
                                       {"decision", "owner-retain-current-windows-abandon-old-arrangement-restoration"},
                                       {"historicalOutcome", "confirmed-forward-history-preserved-no-restoration-claim"},
                                       {"preflightPreparationOutcome", "unknown-may-have-changed-desktop"},
                                       {"currentAuthority", "permanently-relinquished-no-replay"}, {"observation", observationJson},
                                       {"observationSHA256", std::string(64, 'b')}};
    writeReceipt(NativeOwnerArrangementRetirement::kReceiptName, receipt);
    EXPECT_EQ(journalErrorOf([&] { NativeOwnerArrangementRetirement::completed(run()); }), JournalError::Case::invalidProof);
    receipt.erase("decision");
    writeReceipt(NativeOwnerArrangementRetirement::kReceiptName, receipt);
    EXPECT_THROW(NativeOwnerArrangementRetirement::completed(run()), platform::DecodingError);
    // A dangling link counts as present and fails the guarded read.
    std::filesystem::remove(run() / NativeOwnerArrangementRetirement::kReceiptName);
    std::filesystem::create_symlink(home() / "nowhere", run() / NativeOwnerArrangementRetirement::kReceiptName);
    EXPECT_EQ(journalErrorOf([&] { NativeOwnerArrangementRetirement::completed(run()); }), JournalError::Case::unsafeStorage);
}

}  // namespace
