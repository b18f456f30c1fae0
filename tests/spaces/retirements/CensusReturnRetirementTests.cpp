#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/retirements/NativeCensusReturnRetirement.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "tests/spaces/CensusRunFixtures.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/runs/RunHolds.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Census = NativeCensusReturnRetirement;
using Phase = DesktopVisitRecord::Phase;

constexpr uint32_t kCensusDisplay = 1;
constexpr uint64_t kOriginal = 12;
constexpr uint64_t kForeignSpecial = 30;
constexpr int32_t kOutsidePID = 900;
constexpr uint64_t kOutsideEpoch = 1'700'000'000'123'456ULL;

const Window kSource = window(51, 800);

Window outsideWindow(uint32_t id) { return window(id, kOutsidePID, kOutsideEpoch); }

// Display 1: desktops 10 and 11 and the fullscreen Space 12 of the source
// window; display 2: desktop 20 and the outside application's special Space 30
// with its windows 61 and 62.
Snapshot baseline() {
    return Snapshot{{Space{10, 1, true}, Space{11, 1, true}, Space{kOriginal, 1, false}, Space{20, 2, true}, Space{kForeignSpecial, 2, false}},
                    {{window(41), {10}},
                     {window(42), {11}},
                     {kSource, {kOriginal}},
                     {outsideWindow(61), {kForeignSpecial}},
                     {outsideWindow(62), {kForeignSpecial}}}};
}

DesktopVisitRecord visitFrom(uint64_t from, uint64_t to, Phase phase) { return DesktopVisitRecord{platform::Uuid::random(), from, to, phase, std::nullopt}; }

// From the fullscreen Space through both desktops of display 1 and back, the return unknown.
DesktopVisitLedger unreturnedCensus() {
    DesktopVisitLedger ledger;
    ledger.run = platform::Uuid::random();
    ledger.display = kCensusDisplay;
    ledger.original = kOriginal;
    ledger.baseline = baseline();
    ledger.visits = {visitFrom(kOriginal, 10, Phase::confirmed), visitFrom(10, 11, Phase::confirmed), visitFrom(11, kOriginal, Phase::unknown)};
    return ledger;
}

// The outside application's two windows are gone; window 71 is new on desktop 20.
Snapshot observed() {
    Snapshot snapshot = baseline();
    snapshot.membership.erase(outsideWindow(61));
    snapshot.membership.erase(outsideWindow(62));
    snapshot.membership[window(71, 950)] = {20};
    return snapshot;
}

class CensusReturnRetirementTest : public CensusRunTest {
protected:
    void SetUp() override {
        CensusRunTest::SetUp();
        census_ = unreturnedCensus();
        writeCensus(run(), census_);
    }
    const DesktopVisitLedger& census() const { return census_; }

    Census::Receipt receipt() const {
        Census::Receipt receipt;
        receipt.parentRun = runID();
        receipt.visitSHA256 = pinOf(DesktopVisitJournal::kCensusVisits);
        receipt.intentsSHA256 = pinOf(DurableJournal::kFileName);
        receipt.baselineSHA256 = BaselinePin::hash(baseline());
        receipt.extrasSHA256 = extras();
        receipt.originalSourceManifest = originalManifest();
        receipt.originalSourceSHA256 = ReceiptFiles::hash(originalManifest());
        receipt.reviewerSourceSHA256 = std::string(64, 'd');
        receipt.osBuild = "24F74";
        receipt.source = NativeFullscreenSource{kSource, kOriginal};
        receipt.observation = observed();
        receipt.observationSHA256 = BaselinePin::hash(observed());
        receipt.current = 11;
        receipt.removed = {outsideWindow(61), outsideWindow(62)};
        receipt.local = LocalSpaceAuthority{1'700'000'000'999'000ULL, 0};
        receipt.added = std::vector<Window>{window(71, 950)};
        return receipt;
    }
    void writeReceipt(const Census::Receipt& receipt, mode_t mode = 0600) const {
        CensusRunTest::writeReceipt(Census::kReceiptName, receipt.toJson(), mode);
    }

private:
    DesktopVisitLedger census_;
};

bool lockRefused() {
    SpaceWriterLock lock;
    try {
        lock.acquire(std::nullopt, false);
    } catch (const NativeSpaceFailure&) {
        return true;
    }
    return false;
}

TEST_F(CensusReturnRetirementTest, AValidReceiptEndsTheCensusHoldForTheWriterLock) {
    EXPECT_FALSE(Census::completed(run()));
    EXPECT_TRUE(RunHolds::visitJournalsHold(run()));
    EXPECT_TRUE(lockRefused());

    writeReceipt(receipt());
    EXPECT_TRUE(Census::completed(run()));
    EXPECT_FALSE(RunHolds::visitJournalsHold(run()));
    EXPECT_FALSE(lockRefused());

    // Nothing removed and nothing added; a receipt without `added` counts as none.
    Census::Receipt still = receipt();
    still.observation = baseline();
    still.observationSHA256 = BaselinePin::hash(baseline());
    still.removed.clear();
    still.added.reset();
    auto json = still.toJson();
    ASSERT_FALSE(json.contains("added"));
    writeReceipt(still);
    EXPECT_TRUE(Census::completed(run()));
}

TEST_F(CensusReturnRetirementTest, OnlyAnUnreturnedCensusOfAnEmptyRunHasAContext) {
    const struct {
        const char* what;
        std::function<void(DesktopVisitLedger&, const std::filesystem::path&)> change;
    } cases[] = {
        {"last visit confirmed", [](DesktopVisitLedger& l, auto&) { l.visits.back().phase = Phase::confirmed; }},
        {"last visit to another Space", [](DesktopVisitLedger& l, auto&) { l.visits.back().to = 10; }},
        {"a desktop missed", [](DesktopVisitLedger& l, auto&) { l.visits = {visitFrom(kOriginal, 10, Phase::confirmed), visitFrom(10, kOriginal, Phase::unknown)}; }},
        {"a desktop visited twice",
         [](DesktopVisitLedger& l, auto&) {
             l.visits = {visitFrom(kOriginal, 10, Phase::confirmed), visitFrom(10, 10, Phase::confirmed), visitFrom(10, kOriginal, Phase::unknown)};
         }},
        {"a visit not starting where the last ended", [](DesktopVisitLedger& l, auto&) { l.visits[1].from = 20; }},
        {"the first visit not from the original", [](DesktopVisitLedger& l, auto&) { l.visits[0].from = 11; }},
        {"an earlier visit unknown", [](DesktopVisitLedger& l, auto&) { l.visits[0].phase = Phase::unknown; }},
        {"an ordinary original", [](DesktopVisitLedger& l, auto&) { l.baseline.spaces[2].ordinary = true; }},
        {"format 2", [](DesktopVisitLedger& l, auto&) { l.format = 2; }},
        {"a frame restore", [](DesktopVisitLedger& l, auto&) { l.frameRestores[platform::Uuid::random()] = true; }},
        {"a continuation", [](DesktopVisitLedger& l, auto&) { l.continuations = std::vector<Snapshot>{baseline()}; }},
        {"an intent", [](auto&, const std::filesystem::path& run) {
             writeFile(run / DurableJournal::kFileName, ledgerOf({confirmedMove("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9", window(41), 10, 11)}).encode());
         }},
        {"a second baseline file", [](auto&, const std::filesystem::path& run) { writeFile(run / "census-baseline-1A1B3C4D-5E6F-4711-8899-AABBCCDDEEFF.json", "{}"); }},
        {"a census held receipt", [](auto&, const std::filesystem::path& run) { writeFile(run / "census-held-1A1B3C4D-5E6F-4711-8899-AABBCCDDEEFF.json", "{}"); }},
        {"a stray hidden file", [](auto&, const std::filesystem::path& run) { writeFile(run / ".stray", ""); }},
        {"a subdirectory", [](auto&, const std::filesystem::path& run) { std::filesystem::create_directory(run / "child"); }},
        {"no baseline file", [](auto&, const std::filesystem::path& run) { std::filesystem::remove(run / kBaselineFile); }},
        {"a baseline name without a UUID", [](auto&, const std::filesystem::path& run) {
             std::filesystem::rename(run / kBaselineFile, run / "census-baseline-.json");
         }},
    };
    for (const auto& c : cases) {
        const auto run = makeRun();
        DesktopVisitLedger ledger = unreturnedCensus();
        c.change(ledger, run);
        writeCensus(run, ledger);
        EXPECT_EQ(journalErrorOf([&] { Census::context(run); }), JournalError::Case::invalidProof) << c.what;
    }

    const Census::Context context = Census::context(run());
    EXPECT_EQ(context.ledger, census());
    EXPECT_EQ(context.visitSHA256, pinOf(DesktopVisitJournal::kCensusVisits));
    EXPECT_EQ(context.intentsSHA256, pinOf(DurableJournal::kFileName));
    EXPECT_EQ(context.extras, extras());
}

// One census desktop is the least; sixteen the most (seventeen visits).
TEST_F(CensusReturnRetirementTest, ACensusOfOneToSixteenDesktopsHasAContext) {
    for (const size_t desktops : {size_t{1}, size_t{16}, size_t{17}}) {
        DesktopVisitLedger ledger = unreturnedCensus();
        ledger.baseline.spaces = {Space{kOriginal, 1, false}};
        ledger.visits.clear();
        uint64_t from = kOriginal;
        for (uint64_t id = 100; id < 100 + desktops; ++id) {
            ledger.baseline.spaces.push_back(Space{id, 1, true});
            ledger.visits.push_back(visitFrom(from, id, Phase::confirmed));
            from = id;
        }
        ledger.visits.push_back(visitFrom(from, kOriginal, Phase::unknown));
        const auto run = makeRun();
        writeCensus(run, ledger);
        if (desktops <= 16) {
            EXPECT_EQ(Census::context(run).ledger, ledger) << desktops;
        } else {
            EXPECT_EQ(journalErrorOf([&] { Census::context(run); }), JournalError::Case::invalidProof);
        }
    }
}

TEST_F(CensusReturnRetirementTest, TheAdmissionRuleAllowsOnlyTheOutsideApplicationToLeave) {
    const DesktopVisitLedger ledger = unreturnedCensus();
    const NativeFullscreenSource source{kSource, kOriginal};
    struct Case {
        const char* what;
        Snapshot observation;
        uint64_t current;
        std::vector<Window> removed;
        std::vector<Window> added;
        bool admitted;
    };
    const std::vector<Window> gone = {outsideWindow(61), outsideWindow(62)};
    auto with = [](Snapshot s, const std::function<void(Snapshot&)>& change) {
        change(s);
        return s;
    };
    auto withoutOutside = [&](Snapshot s) {
        s.membership.erase(outsideWindow(61));
        s.membership.erase(outsideWindow(62));
        return s;
    };
    std::vector<Window> many;
    Snapshot crowded = baseline();
    for (uint32_t id = 200; id < 249; ++id) {
        many.push_back(window(id, 950));
        crowded.membership[window(id, 950)] = {20};
    }
    const std::vector<Window> fortyEight(many.begin(), many.end() - 1);
    const std::vector<Case> cases = {
        {"nothing changed", baseline(), 11, {}, {}, true},
        {"the original Space current", baseline(), kOriginal, {}, {}, true},
        {"the outside windows gone, one new", observed(), 11, gone, {window(71, 950)}, true},
        {"a current Space of 0", baseline(), 0, {}, {}, false},
        {"a current Space of another display", baseline(), 20, {}, {}, false},
        {"a Space removed", with(baseline(), [](Snapshot& s) { s.spaces.pop_back(); }), 11, {}, {}, false},
        {"a Space added", with(baseline(), [](Snapshot& s) { s.spaces.push_back(Space{13, 1, true}); }), 11, {}, {}, false},
        {"a window moved", movedTo(baseline(), window(41), 11), 11, {}, {}, false},
        {"the source also on a desktop", with(baseline(), [](Snapshot& s) { s.membership[kSource] = {kOriginal, 10}; }), 11, {}, {}, false},
        {"the source gone", with(baseline(), [](Snapshot& s) { s.membership.erase(kSource); }), 11, {kSource}, {}, false},
        {"removed windows unlisted", withoutOutside(baseline()), 11, {}, {}, false},
        {"a removed window listed twice", withoutOutside(baseline()), 11, {gone[0], gone[0], gone[1]}, {}, false},
        {"a desktop window removed", with(baseline(), [](Snapshot& s) { s.membership.erase(window(41)); }), 11, {window(41)}, {}, false},
        {"an added window unlisted", with(baseline(), [](Snapshot& s) { s.membership[window(71, 950)] = {20}; }), 11, {}, {}, false},
        {"an added window reusing a number", with(baseline(), [](Snapshot& s) { s.membership[window(41, 951)] = {20}; }), 11, {}, {window(41, 951)}, false},
        {"an added window on no Space", with(baseline(), [](Snapshot& s) { s.membership[window(71, 950)] = {}; }), 11, {}, {window(71, 950)}, false},
        {"an added window on an unknown Space", with(baseline(), [](Snapshot& s) { s.membership[window(71, 950)] = {99}; }), 11, {}, {window(71, 950)}, false},
        {"an added window without a process epoch", with(baseline(), [](Snapshot& s) { s.membership[window(71, 950, 0)] = {20}; }), 11, {}, {window(71, 950, 0)}, false},
        {"48 added windows", with(crowded, [](Snapshot& s) { s.membership.erase(window(248, 950)); }), 11, {}, fortyEight, true},
        {"49 added windows", crowded, 11, {}, many, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Census::admits(ledger, c.observation, c.current, source, c.removed, c.added), c.admitted) << c.what;
    }

    // Removed windows each alone on a foreign special Space, at most eight.
    DesktopVisitLedger nine = ledger;
    std::vector<Window> outside;
    for (uint32_t id = 61; id < 70; ++id) {
        nine.baseline.membership[outsideWindow(id)] = {kForeignSpecial};
        outside.push_back(outsideWindow(id));
    }
    Snapshot emptied = nine.baseline;
    for (const auto& w : outside) emptied.membership.erase(w);
    EXPECT_FALSE(Census::admits(nine, emptied, 11, source, outside, {}));
    nine.baseline.membership.erase(outsideWindow(69));
    outside.pop_back();
    EXPECT_TRUE(Census::admits(nine, emptied, 11, source, outside, {}));
    DesktopVisitLedger onTwo = ledger;
    onTwo.baseline.membership[outsideWindow(61)] = {kForeignSpecial, 20};
    EXPECT_FALSE(Census::admits(onTwo, observed(), 11, source, gone, {window(71, 950)}));
    DesktopVisitLedger twoProcesses = ledger;
    twoProcesses.baseline.membership.erase(outsideWindow(62));
    twoProcesses.baseline.membership[window(62, kOutsidePID + 1, kOutsideEpoch)] = {kForeignSpecial};
    EXPECT_FALSE(Census::admits(twoProcesses, observed(), 11, source, {outsideWindow(61), window(62, kOutsidePID + 1, kOutsideEpoch)},
                                {window(71, 950)}));
    DesktopVisitLedger onOriginal = ledger;
    onOriginal.baseline.membership[outsideWindow(61)] = {kOriginal};
    EXPECT_FALSE(Census::admits(onOriginal, observed(), 11, source, gone, {window(71, 950)}));
    EXPECT_FALSE(Census::admits(ledger, observed(), 11, NativeFullscreenSource{kSource, 10}, gone, {window(71, 950)}));
}

TEST_F(CensusReturnRetirementTest, EveryReceiptFieldIsCheckedAgainstTheRun) {
    const struct {
        const char* what;
        std::function<void(Census::Receipt&)> change;
    } cases[] = {
        {"format 1", [](Census::Receipt& r) { r.format = 1; }},
        {"format 2", [](Census::Receipt& r) { r.format = 2; }},
        {"another run", [](Census::Receipt& r) { r.parentRun = platform::Uuid::random(); }},
        {"visit pin", [](Census::Receipt& r) { r.visitSHA256 = std::string(64, '0'); }},
        {"intents pin", [](Census::Receipt& r) { r.intentsSHA256 = std::string(64, '0'); }},
        {"extras", [](Census::Receipt& r) { r.extrasSHA256.begin()->second = std::string(64, '0'); }},
        {"baseline pin", [](Census::Receipt& r) { r.baselineSHA256 = std::string(64, '0'); }},
        {"original manifest hash", [](Census::Receipt& r) { r.originalSourceSHA256 = std::string(64, '0'); }},
        {"reviewer hash of 63 characters", [](Census::Receipt& r) { r.reviewerSourceSHA256.pop_back(); }},
        {"no OS build", [](Census::Receipt& r) { r.osBuild.clear(); }},
        {"historical outcome", [](Census::Receipt& r) { r.historicalOutcome = "confirmed"; }},
        {"remaining authority", [](Census::Receipt& r) { r.remainingOldAuthority = "held"; }},
        {"another application", [](Census::Receipt& r) { r.removedProcessBundle = "com.example.other"; }},
        {"another executable", [](Census::Receipt& r) { r.removedProcessExecutable = "/Applications/Other.app/Contents/MacOS/Other"; }},
        {"observation not admitted", [](Census::Receipt& r) { r.current = 0; }},
        {"added windows left out", [](Census::Receipt& r) { r.added.reset(); }},
        {"observation pin", [](Census::Receipt& r) { r.observationSHA256 = BaselinePin::hash(baseline()); }},
        {"input seen", [](Census::Receipt& r) { r.local.inputEpoch = 1; }},
        {"no generation", [](Census::Receipt& r) { r.local.generation = 0; }},
        {"manifest of another realm",
         [](Census::Receipt& r) {
             r.originalSourceManifest = R"({"realm":"other","files":{}})";
             r.originalSourceSHA256 = ReceiptFiles::hash(r.originalSourceManifest);
         }},
        {"manifest files not strings",
         [](Census::Receipt& r) {
             r.originalSourceManifest = R"({"realm":"vantoro-mac-v1","files":{"a.cpp":1}})";
             r.originalSourceSHA256 = ReceiptFiles::hash(r.originalSourceManifest);
         }},
    };
    for (const auto& c : cases) {
        Census::Receipt broken = receipt();
        c.change(broken);
        writeReceipt(broken);
        EXPECT_EQ(journalErrorOf([&] { Census::completed(run()); }), JournalError::Case::invalidProof) << c.what;
    }

    Census::Receipt unparsable = receipt();
    unparsable.originalSourceManifest = "{realm";
    unparsable.originalSourceSHA256 = ReceiptFiles::hash(unparsable.originalSourceManifest);
    writeReceipt(unparsable);
    EXPECT_THROW(Census::completed(run()), platform::DecodingError);
    auto missing = receipt().toJson();
    missing.erase("removed");
    CensusRunTest::writeReceipt(Census::kReceiptName, missing);
    EXPECT_THROW(Census::completed(run()), platform::DecodingError);
}

TEST_F(CensusReturnRetirementTest, AReceiptBindsTheRunsFilesAndItsOwnSafety) {
    writeReceipt(receipt(), 0644);
    EXPECT_EQ(journalErrorOf([&] { Census::completed(run()); }), JournalError::Case::unsafeStorage);
    writeReceipt(receipt());
    ASSERT_TRUE(Census::completed(run()));

    writeFile(run() / "notes.txt", "");
    EXPECT_EQ(journalErrorOf([&] { Census::completed(run()); }), JournalError::Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { RunHolds::visitJournalsHold(run()); }), JournalError::Case::invalidProof);
    std::filesystem::remove(run() / "notes.txt");
    writeFile(run() / kBaselineFile, R"({"format":1,"spaces":5})");
    EXPECT_EQ(journalErrorOf([&] { Census::completed(run()); }), JournalError::Case::invalidProof);

    // A run named in lower case has a context but no valid receipt.
    const auto lower = root() / "2c9d2e6a-1111-4a2b-9c3d-4e5f60718293";
    std::filesystem::create_directory(lower);
    ::chmod(lower.c_str(), 0700);
    for (const auto& name : {DurableJournal::kFileName, DesktopVisitJournal::kCensusVisits, kBaselineFile}) {
        std::filesystem::copy_file(run() / name, lower / name);
    }
    EXPECT_NO_THROW(Census::context(lower));
    Census::Receipt lowerReceipt = receipt();
    lowerReceipt.parentRun = *platform::Uuid::parse(lower.filename().string());
    writeFile(lower / Census::kReceiptName, ReceiptFiles::encode(lowerReceipt.toJson()));
    EXPECT_EQ(journalErrorOf([&] { Census::completed(lower); }), JournalError::Case::invalidProof);
}

}  // namespace
