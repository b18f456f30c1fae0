#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/retirements/NativeEmptyCensusRetirement.h"
#include "tests/spaces/CensusRunFixtures.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/runs/RunHolds.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Empty = NativeEmptyCensusRetirement;

// A census of display 1 that began on desktop 10 and recorded no visit.
DesktopVisitLedger unarmedCensus() {
    DesktopVisitLedger ledger;
    ledger.run = platform::Uuid::random();
    ledger.display = 1;
    ledger.original = 10;
    ledger.baseline = twoDisplays();
    return ledger;
}

class EmptyCensusRetirementTest : public CensusRunTest {
protected:
    void SetUp() override {
        CensusRunTest::SetUp();
        writeCensus(run(), unarmedCensus());
    }

    Empty::Receipt receipt() const {
        Empty::Receipt receipt;
        receipt.parentRun = runID();
        receipt.ledgerSHA256 = pinOf(DesktopVisitJournal::kCensusVisits);
        receipt.intentsSHA256 = pinOf(DurableJournal::kFileName);
        receipt.baselineSHA256 = BaselinePin::hash(twoDisplays());
        receipt.extrasSHA256 = extras();
        receipt.originalSourceManifest = originalManifest();
        receipt.originalSourceSHA256 = ReceiptFiles::hash(originalManifest());
        receipt.reviewerSourceSHA256 = std::string(64, 'd');
        receipt.osBuild = "24F74";
        receipt.observation = movedTo(twoDisplays(), window(42), 20);
        receipt.observationSHA256 = BaselinePin::hash(receipt.observation);
        receipt.current = 11;
        receipt.local = LocalSpaceAuthority{1'700'000'000'999'000ULL, 0};
        return receipt;
    }
    void writeReceipt(const Empty::Receipt& receipt, mode_t mode = 0600) const {
        CensusRunTest::writeReceipt(Empty::kReceiptName, receipt.toJson(), mode);
    }
};

TEST_F(EmptyCensusRetirementTest, AValidReceiptEndsTheHoldOfACensusWithoutVisits) {
    EXPECT_FALSE(Empty::completed(run()));
    EXPECT_TRUE(RunHolds::visitJournalsHold(run()));
    writeReceipt(receipt());
    EXPECT_TRUE(Empty::completed(run()));
    EXPECT_FALSE(RunHolds::visitJournalsHold(run()));

    // Without its receipt the reader reads nothing else, however damaged the run.
    std::filesystem::remove(run() / Empty::kReceiptName);
    writeFile(run() / DesktopVisitJournal::kCensusVisits, "not json", 0644);
    EXPECT_FALSE(Empty::completed(run()));
}

TEST(EmptyCensusMissionControlTest, OnlyACompleteTreeWithoutTheOverviewIsClosed) {
    MissionControlNumericNode spaces;
    spaces.identifier = MissionControlNumericReport::kSpaces;
    MissionControlNumericNode unnamed;
    unnamed.identifierError = Empty::kNoValue;
    const MissionControlNumericReport closed{1, 1, {spaces, unnamed}, false, 0};
    EXPECT_TRUE(Empty::missionControlClosed(closed));
    EXPECT_TRUE(Empty::missionControlClosed(MissionControlNumericReport{1, 1, {}, false, 0}));

    const struct {
        const char* what;
        std::function<void(MissionControlNumericReport&)> change;
    } cases[] = {
        {"no Dock", [](MissionControlNumericReport& r) { r.dockCount = 0; }},
        {"two Docks", [](MissionControlNumericReport& r) { r.dockCount = 2; }},
        {"a walk cut short", [](MissionControlNumericReport& r) { r.truncated = true; }},
        {"a failed children read", [](MissionControlNumericReport& r) { r.childrenError = -1; }},
        {"an identifier that could not be read", [](MissionControlNumericReport& r) { r.nodes[0].identifierError = -25204; }},
        {"the overview shown", [](MissionControlNumericReport& r) { r.nodes[1].identifier = MissionControlNumericReport::kMissionControl; }},
    };
    for (const auto& c : cases) {
        MissionControlNumericReport report = closed;
        c.change(report);
        EXPECT_FALSE(Empty::missionControlClosed(report)) << c.what;
    }
}

TEST_F(EmptyCensusRetirementTest, ARunIsNamedByItsCanonicalUuid) {
    const std::string run = "7D3C2B1A-0F9E-4D8C-B7A6-958473625140";
    EXPECT_EQ(Empty::directoryForRun(run), root() / run);
    for (const char* bad : {"7d3c2b1a-0f9e-4d8c-b7a6-958473625140", "{7D3C2B1A-0F9E-4D8C-B7A6-958473625140}", "", "run"}) {
        EXPECT_EQ(journalErrorOf([&] { Empty::directoryForRun(bad); }), JournalError::Case::invalidProof) << bad;
    }
}

TEST_F(EmptyCensusRetirementTest, OnlyAPrivateRunWithAnUnarmedCensusHasAContext) {
    const struct {
        const char* what;
        std::function<void(DesktopVisitLedger&, const std::filesystem::path&)> change;
        JournalError::Case expected;
    } cases[] = {
        {"a confirmed visit", [](DesktopVisitLedger& l, auto&) { l.visits = {visit(DesktopVisitRecord::Phase::confirmed)}; }, JournalError::Case::invalidProof},
        {"an unknown visit", [](DesktopVisitLedger& l, auto&) { l.visits = {visit(DesktopVisitRecord::Phase::unknown)}; }, JournalError::Case::invalidProof},
        {"a frame restore", [](DesktopVisitLedger& l, auto&) { l.frameRestores[platform::Uuid::random()] = true; }, JournalError::Case::invalidProof},
        {"a continuation", [](DesktopVisitLedger& l, auto&) { l.continuations = std::vector<Snapshot>{twoDisplays()}; }, JournalError::Case::invalidProof},
        {"format 2", [](DesktopVisitLedger& l, auto&) { l.format = 2; }, JournalError::Case::invalidProof},
        {"an original of another display", [](DesktopVisitLedger& l, auto&) { l.original = 20; }, JournalError::Case::invalidProof},
        {"an intent", [](auto&, const std::filesystem::path& run) {
             writeFile(run / DurableJournal::kFileName, ledgerOf({confirmedMove("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9", window(41), 10, 11)}).encode());
         }, JournalError::Case::invalidProof},
        {"no baseline file", [](auto&, const std::filesystem::path& run) { std::filesystem::remove(run / kBaselineFile); }, JournalError::Case::invalidProof},
        {"two baseline files", [](auto&, const std::filesystem::path& run) {
             writeFile(run / "census-baseline-1A1B3C4D-5E6F-4711-8899-AABBCCDDEEFF.json", "{}");
         }, JournalError::Case::invalidProof},
        {"a baseline named without a UUID", [](auto&, const std::filesystem::path& run) {
             std::filesystem::rename(run / kBaselineFile, run / "census-baseline-latest.json");
         }, JournalError::Case::invalidProof},
        {"a Mission Control report", [](auto&, const std::filesystem::path& run) {
             writeFile(run / "mc-preflight-1A1B3C4D-5E6F-4711-8899-AABBCCDDEEFF.json", "{}");
         }, JournalError::Case::invalidProof},
        {"another visit journal", [](auto&, const std::filesystem::path& run) {
             writeJson(run / DesktopVisitJournal::kVisits, visitLedger({}).toJson());
         }, JournalError::Case::invalidProof},
        {"a shared run directory", [](auto&, const std::filesystem::path& run) { ::chmod(run.c_str(), 0750); }, JournalError::Case::unsafeStorage},
        {"a baseline readable by others", [](auto&, const std::filesystem::path& run) { ::chmod((run / kBaselineFile).c_str(), 0644); },
         JournalError::Case::unsafeStorage},
    };
    for (const auto& c : cases) {
        const auto run = makeRun();
        DesktopVisitLedger ledger = unarmedCensus();
        c.change(ledger, run);
        writeCensus(run, ledger);
        EXPECT_EQ(journalErrorOf([&] { Empty::context(run); }), c.expected) << c.what;
    }

    // A baseline name in lower case is a UUID all the same.
    const auto lowerBaseline = makeRun();
    writeCensus(lowerBaseline, unarmedCensus());
    std::filesystem::rename(lowerBaseline / kBaselineFile, lowerBaseline / "census-baseline-2a1b3c4d-5e6f-4711-8899-aabbccddeeff.json");
    EXPECT_EQ(Empty::context(lowerBaseline).extras.size(), 1u);

    // A run reached through a link, or not named by a UUID, is not read.
    const auto linked = root() / "0B1C2D3E-4F50-4617-8293-A4B5C6D7E8F9";
    std::filesystem::create_directory_symlink(run(), linked);
    EXPECT_EQ(journalErrorOf([&] { Empty::context(linked); }), JournalError::Case::unsafeStorage);
    const auto unnamed = root() / "census";
    std::filesystem::create_directory(unnamed);
    ::chmod(unnamed.c_str(), 0700);
    EXPECT_EQ(journalErrorOf([&] { Empty::context(unnamed); }), JournalError::Case::unsafeStorage);
}

TEST_F(EmptyCensusRetirementTest, EveryReceiptFieldIsCheckedAgainstTheRun) {
    const struct {
        const char* what;
        std::function<void(Empty::Receipt&)> change;
    } cases[] = {
        {"format 3", [](Empty::Receipt& r) { r.format = 3; }},
        {"another run", [](Empty::Receipt& r) { r.parentRun = platform::Uuid::random(); }},
        {"ledger pin", [](Empty::Receipt& r) { r.ledgerSHA256 = std::string(64, '0'); }},
        {"intents pin", [](Empty::Receipt& r) { r.intentsSHA256 = std::string(64, '0'); }},
        {"baseline pin", [](Empty::Receipt& r) { r.baselineSHA256 = std::string(64, '0'); }},
        {"extras", [](Empty::Receipt& r) { r.extrasSHA256 = {}; }},
        {"original manifest hash", [](Empty::Receipt& r) { r.originalSourceSHA256 = std::string(64, '0'); }},
        {"manifest not an object",
         [](Empty::Receipt& r) {
             r.originalSourceManifest = "[]";
             r.originalSourceSHA256 = ReceiptFiles::hash(r.originalSourceManifest);
         }},
        {"manifest of another realm",
         [](Empty::Receipt& r) {
             r.originalSourceManifest = R"({"realm":"other","files":{}})";
             r.originalSourceSHA256 = ReceiptFiles::hash(r.originalSourceManifest);
         }},
        {"reviewer hash of 65 characters", [](Empty::Receipt& r) { r.reviewerSourceSHA256 += "0"; }},
        {"no OS build", [](Empty::Receipt& r) { r.osBuild.clear(); }},
        {"historical outcome", [](Empty::Receipt& r) { r.historicalOutcome = "confirmed"; }},
        {"remaining authority", [](Empty::Receipt& r) { r.remainingAuthority = "held"; }},
        {"format 1 outcome in format 2", [](Empty::Receipt& r) { r.preparationOutcome = Empty::kOriginalCurrentOutcome; }},
        {"Mission Control not closed", [](Empty::Receipt& r) { r.missionControlClosed = false; }},
        {"a window number twice",
         [](Empty::Receipt& r) {
             r.observation.membership[window(41, 701)] = {10};
             r.observationSHA256 = BaselinePin::hash(r.observation);
         }},
        {"current on another display", [](Empty::Receipt& r) { r.current = 20; }},
        {"current not observed", [](Empty::Receipt& r) { r.current = 99; }},
        {"observation pin", [](Empty::Receipt& r) { r.observationSHA256 = BaselinePin::hash(twoDisplays()); }},
        {"input seen", [](Empty::Receipt& r) { r.local.inputEpoch = 1; }},
        {"no generation", [](Empty::Receipt& r) { r.local.generation = 0; }},
        {"format 1 with another current",
         [](Empty::Receipt& r) {
             r.format = 1;
             r.preparationOutcome = Empty::kOriginalCurrentOutcome;
         }},
    };
    for (const auto& c : cases) {
        Empty::Receipt broken = receipt();
        c.change(broken);
        writeReceipt(broken);
        EXPECT_EQ(journalErrorOf([&] { Empty::completed(run()); }), JournalError::Case::invalidProof) << c.what;
    }

    // The manifest is parsed before any field is compared.
    Empty::Receipt unparsable = receipt();
    unparsable.format = 9;
    unparsable.originalSourceManifest = "{realm";
    writeReceipt(unparsable);
    EXPECT_THROW(Empty::completed(run()), platform::DecodingError);
    auto missing = receipt().toJson();
    missing.erase("missionControlClosed");
    CensusRunTest::writeReceipt(Empty::kReceiptName, missing);
    EXPECT_THROW(Empty::completed(run()), platform::DecodingError);
    writeReceipt(receipt(), 0640);
    EXPECT_EQ(journalErrorOf([&] { Empty::completed(run()); }), JournalError::Case::unsafeStorage);
}

// A format-1 receipt claimed the original Space current and the windows as in
// the baseline; it is still read under that stricter rule.
TEST_F(EmptyCensusRetirementTest, AFormatOneReceiptMustShowTheBaselineOnTheOriginalSpace) {
    Empty::Receipt original = receipt();
    original.format = 1;
    original.preparationOutcome = Empty::kOriginalCurrentOutcome;
    original.current = 10;
    original.observation = twoDisplays();
    std::reverse(original.observation.spaces.begin(), original.observation.spaces.end());
    original.observationSHA256 = BaselinePin::hash(original.observation);
    writeReceipt(original);
    EXPECT_TRUE(Empty::completed(run()));

    original.observation = movedTo(twoDisplays(), window(42), 20);
    original.observationSHA256 = BaselinePin::hash(original.observation);
    writeReceipt(original);
    EXPECT_EQ(journalErrorOf([&] { Empty::completed(run()); }), JournalError::Case::invalidProof);

    // A later change to the run's files ends the receipt's validity.
    writeReceipt(receipt());
    ASSERT_TRUE(Empty::completed(run()));
    writeFile(run() / kBaselineFile, R"({"format":1,"spaces":5})");
    EXPECT_EQ(journalErrorOf([&] { Empty::completed(run()); }), JournalError::Case::invalidProof);
}

}  // namespace
