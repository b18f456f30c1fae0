#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "tests/spaces/RunFixtures.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Owner = NativeOwnerArrangementRetirement;

constexpr const char* kJournalRun = "17B5F778-07B5-4863-9D67-E3AF64E1402F";
constexpr const char* kFirstBaseline = "census-baseline-7487D342-8AB4-4AF2-B319-4487B471B6AD.json";
constexpr const char* kSecondBaseline = "census-baseline-5ABEE4B6-92A8-4E5B-B80B-FC43220396D8.json";
constexpr const char* kClosureReceipt = "current-closure-observed-D938FF14-EC3F-483C-B1AF-45637E50E1AD.json";

FrameIntent confirmedFrame(const Window& w) {
    FrameIntent frame;
    frame.id = platform::Uuid::random();
    frame.window = w;
    frame.space = 10;
    frame.original = FrameBox{0, 0, 800, 600};
    frame.requested = FrameBox{0, 0, 960, 1080};
    frame.applied = frame.requested;
    frame.phase = IntentPhase::confirmed;
    return frame;
}

// Two confirmed moves and six confirmed, unrestored frame changes of windows
// 41, 42 and 43.
Ledger pinnedHistory() {
    Ledger ledger = ledgerOf({confirmedMove("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9", window(41), 10, 11),
                              confirmedMove("1A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9", window(42), 11, 10)});
    ledger.run = uuid(kJournalRun);
    ledger.frames = std::vector<FrameIntent>{confirmedFrame(window(41)), confirmedFrame(window(42)), confirmedFrame(window(43)),
                                             confirmedFrame(window(41)), confirmedFrame(window(42)), confirmedFrame(window(41))};
    return ledger;
}

// Windows 41 and 42 where the owner keeps them; window 43 has closed.
Owner::Observation arrangement() {
    Owner::Observation observation;
    observation.raw = rawObservation({Space{10, 1, true}, Space{11, 1, true}}, {{window(41), {11}}, {window(42), {10}}});
    observation.windows = {{window(41), FrameBox{0, 25, 960, 1055}}, {window(42), FrameBox{960, 25, 960, 1055}}};
    observation.absentIDs = {43};
    observation.display = 1;
    observation.current = 10;
    observation.frontPID = 900;
    return observation;
}

std::string manifest(const char* version = Owner::kManifestVersion) {
    return platform::JsonWriter::write(platform::JsonFields::OrderedJson{
        {"realm", "vantoro-mac-v1"}, {"version", version}, {"files", {{"native/App/main.cpp", std::string(64, 'c')}}}});
}

// The pinned run rebuilt under the root with this test's pins: its nine
// files, less the current-closure receipt.
class OwnerArrangementTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        run_ = NativeSpaceStorage::newRun();
        writeFile(run_ / RunWriterLock::kFileName, "");
        writeFile(run_ / kFirstBaseline, R"({"baseline":1})");
        writeFile(run_ / kSecondBaseline, R"({"baseline":2})");
        writeHistory(pinnedHistory());
        for (const char* name : {DesktopVisitJournal::kVisits, DesktopVisitJournal::kCensusVisits, DesktopVisitJournal::kSingletonVisits,
                                 DesktopVisitJournal::kRestoreVisits}) {
            writeJson(run_ / name, visitLedger({}).toJson());
        }
        writeJson(run_ / DesktopVisitJournal::kVisits, visitLedger({visit(DesktopVisitRecord::Phase::confirmed)}, {{platform::Uuid::random(), true}}).toJson());
    }

    const std::filesystem::path& run() const { return run_; }
    void writeHistory(const Ledger& ledger) const { writeFile(run_ / DurableJournal::kFileName, ledger.encode()); }
    std::string pinOf(const char* name) const { return ReceiptFiles::hash(readAll(run_ / name)); }

    // The pins of the run's files as they are now.
    Owner::Pins pins() const {
        std::set<std::string> files;
        for (const auto& name : namesIn(run_)) {
            if (name != Owner::kReceiptName) files.insert(name);
        }
        return Owner::Pins{run_.filename().string(), kJournalRun, pinOf(DurableJournal::kFileName), pinOf(DesktopVisitJournal::kRestoreVisits),
                           files};
    }
    std::map<std::string, std::string> fingerprints() const {
        std::map<std::string, std::string> digests;
        for (const auto& name : pins().files) digests[name] = pinOf(name.c_str());
        return digests;
    }

    Owner::Receipt receipt() const {
        Owner::Receipt receipt;
        receipt.parentRun = *platform::Uuid::parse(run_.filename().string());
        receipt.journalRun = uuid(kJournalRun);
        receipt.ledgerSHA256 = pins().ledgerSHA256;
        receipt.priorEmptyVisitsSHA256 = pins().priorEmptyVisitsSHA256;
        receipt.fingerprints = fingerprints();
        receipt.reviewerSourceManifest = manifest();
        receipt.reviewerSourceSHA256 = ReceiptFiles::hash(manifest());
        receipt.osBuild = "24F74";
        receipt.local = LocalSpaceAuthority{1'700'000'000'999'000ULL, 0};
        receipt.observation = arrangement();
        receipt.observationSHA256 = Owner::observationHash(arrangement());
        return receipt;
    }
    void writeReceipt(const platform::JsonFields::OrderedJson& receipt) const {
        writeFile(run_ / Owner::kReceiptName, ReceiptFiles::encode(receipt));
    }

private:
    std::filesystem::path run_;
};

TEST_F(OwnerArrangementTest, AValidReceiptCompletesThePinnedRunOnly) {
    const Owner::Pins pinned = pins();
    EXPECT_FALSE(Owner::completed(run(), pinned));
    writeReceipt(receipt().toJson());
    EXPECT_TRUE(Owner::completed(run(), pinned));

    // This run is not the one built in, whatever its files.
    EXPECT_EQ(journalErrorOf([&] { Owner::completed(run()); }), JournalError::Case::invalidProof);
    Owner::Pins otherName = pinned;
    otherName.run = "A978E21B-5236-4C5D-A176-B176392ACAAD";
    EXPECT_EQ(journalErrorOf([&] { Owner::completed(run(), otherName); }), JournalError::Case::invalidProof);

    // A further entry binds: the receipt no longer validates.
    writeFile(run() / ".DS_Store", "");
    EXPECT_EQ(journalErrorOf([&] { Owner::completed(run(), pinned); }), JournalError::Case::invalidProof);
    std::filesystem::remove(run() / ".DS_Store");

    // The run's current-closure receipt is judged against the journal: one
    // that does not decode keeps the run held.
    writeFile(run() / kClosureReceipt, "{}");
    EXPECT_THROW(Owner::completed(run(), pins()), platform::DecodingError);
}

TEST_F(OwnerArrangementTest, TheContextRequiresThePinnedConfirmedHistory) {
    using Change = std::function<void(Ledger&)>;
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"another journal run", [](Ledger& l) { l.run = platform::Uuid::random(); }},
        {"format 2", [](Ledger& l) { l.format = 2; }},
        {"a third intent", [](Ledger& l) { l.intents.push_back(confirmedMove("2A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9", window(43), 10, 11)); }},
        {"five frame intents", [](Ledger& l) { l.frames->pop_back(); }},
        {"an unknown move", [](Ledger& l) { l.intents[1].phase = IntentPhase::effectUnknown; }},
        {"a relinquished move", [](Ledger& l) { l.intents[0].phase = IntentPhase::reviewedRelinquished; }},
        {"a leased move", [](Ledger& l) { l.intents[0].compatLease = CompatLease{10, 3}; }},
        {"a reverse move", [](Ledger& l) { l.intents[1].reverseOf = l.intents[0].id; }},
        {"a prepared frame change", [](Ledger& l) { (*l.frames)[2].phase = IntentPhase::prepared; }},
        {"a restored frame", [](Ledger& l) { (*l.frames)[3].restored = true; }},
        {"a move-restore frame", [](Ledger& l) { (*l.frames)[4].moveRestoreOf = l.intents[0].id; }},
    };
    for (const auto& c : cases) {
        Ledger ledger = pinnedHistory();
        c.change(ledger);
        writeHistory(ledger);
        EXPECT_EQ(journalErrorOf([&] { Owner::context(run(), pins()); }), JournalError::Case::unresolved) << c.what;
    }
    writeHistory(pinnedHistory());
    const Owner::Context context = Owner::context(run(), pins());
    EXPECT_EQ(context.source.run, uuid(kJournalRun));
    EXPECT_EQ(context.fingerprints, fingerprints());

    // The two pinned digests: any change to either file is unresolved.
    Owner::Pins stale = pins();
    writeHistory(pinnedHistory());
    EXPECT_EQ(journalErrorOf([&] { Owner::context(run(), stale); }), JournalError::Case::unresolved);
    stale = pins();
    stale.priorEmptyVisitsSHA256 = std::string(64, '0');
    EXPECT_EQ(journalErrorOf([&] { Owner::context(run(), stale); }), JournalError::Case::unresolved);
}

TEST_F(OwnerArrangementTest, EveryVisitJournalMustBeFinishedAndTheRestoreJournalEmpty) {
    using V = DesktopVisitRecord::Phase;
    const struct {
        const char* what;
        const char* file;
        DesktopVisitLedger ledger;
        JournalError::Case expected;
    } cases[] = {
        {"an unknown visit", DesktopVisitJournal::kVisits, visitLedger({visit(V::unknown)}), JournalError::Case::unresolved},
        {"an unfinished frame restore", DesktopVisitJournal::kCensusVisits, visitLedger({}, {{platform::Uuid::random(), false}}),
         JournalError::Case::unresolved},
        {"a census of another format", DesktopVisitJournal::kCensusVisits, [] { auto l = visitLedger({}); l.format = 2; return l; }(),
         JournalError::Case::unresolved},
        {"an unknown singleton visit", DesktopVisitJournal::kSingletonVisits, visitLedger({visit(V::unknown)}), JournalError::Case::unresolved},
        {"a restore journal with a visit", DesktopVisitJournal::kRestoreVisits, visitLedger({visit(V::confirmed)}), JournalError::Case::invalidProof},
        {"a restore journal with a continuation", DesktopVisitJournal::kRestoreVisits,
         [] { auto l = visitLedger({}); l.continuations = std::vector<Snapshot>{twoDisplays()}; return l; }(), JournalError::Case::invalidProof},
    };
    for (const auto& c : cases) {
        const std::string before = readAll(run() / c.file);
        writeJson(run() / c.file, c.ledger.toJson());
        EXPECT_EQ(journalErrorOf([&] { Owner::context(run(), pins()); }), c.expected) << c.what;
        writeFile(run() / c.file, before);
    }
    writeFile(run() / DesktopVisitJournal::kSingletonVisits, "{}");
    EXPECT_THROW(Owner::context(run(), pins()), platform::DecodingError);
    writeJson(run() / DesktopVisitJournal::kSingletonVisits, visitLedger({}).toJson(), 0644);
    EXPECT_EQ(journalErrorOf([&] { Owner::context(run(), pins()); }), JournalError::Case::unsafeStorage);
}

TEST_F(OwnerArrangementTest, AFullscreenHoldInTheRunKeepsItUnresolved) {
    writeNavigation(run(), FullscreenNavigationJournal::kNavigationFile, {navigationRecord(FullscreenNavigationRecord::Phase::unknown)});
    EXPECT_EQ(journalErrorOf([&] { Owner::context(run(), pins()); }), JournalError::Case::unresolved);
    std::filesystem::remove(run() / FullscreenNavigationJournal::kNavigationFile);
    writeTeardown(run(), teardownLedger({TeardownOutcome::unknown}, true, false));
    EXPECT_EQ(journalErrorOf([&] { Owner::context(run(), pins()); }), JournalError::Case::unresolved);
}

TEST_F(OwnerArrangementTest, EveryReceiptFieldIsChecked) {
    const struct {
        const char* what;
        std::function<void(Owner::Receipt&)> change;
    } cases[] = {
        {"format 2", [](Owner::Receipt& r) { r.format = 2; }},
        {"another parent run", [](Owner::Receipt& r) { r.parentRun = platform::Uuid::random(); }},
        {"another journal run", [](Owner::Receipt& r) { r.journalRun = platform::Uuid::random(); }},
        {"ledger digest", [](Owner::Receipt& r) { r.ledgerSHA256 = std::string(64, '0'); }},
        {"prior visits digest", [](Owner::Receipt& r) { r.priorEmptyVisitsSHA256 = std::string(64, '0'); }},
        {"a fingerprint", [](Owner::Receipt& r) { r.fingerprints[kFirstBaseline] = std::string(64, '0'); }},
        {"reviewer hash of another manifest", [](Owner::Receipt& r) { r.reviewerSourceSHA256 = ReceiptFiles::hash(manifest("0.1.78")); }},
        {"no OS build", [](Owner::Receipt& r) { r.osBuild.clear(); }},
        {"input seen", [](Owner::Receipt& r) { r.local.inputEpoch = 1; }},
        {"no generation", [](Owner::Receipt& r) { r.local.generation = 0; }},
        {"decision", [](Owner::Receipt& r) { r.decision = "owner-restore"; }},
        {"historical outcome", [](Owner::Receipt& r) { r.historicalOutcome = "restored"; }},
        {"preflight outcome", [](Owner::Receipt& r) { r.preflightPreparationOutcome = "none"; }},
        {"authority", [](Owner::Receipt& r) { r.currentAuthority = "held"; }},
        {"observation pin", [](Owner::Receipt& r) { r.observation.frontPID = 901; }},
        {"manifest of another version",
         [](Owner::Receipt& r) {
             r.reviewerSourceManifest = manifest("0.1.78");
             r.reviewerSourceSHA256 = ReceiptFiles::hash(r.reviewerSourceManifest);
         }},
        {"observation of other windows",
         [](Owner::Receipt& r) {
             r.observation.absentIDs = {43, 44};
             r.observationSHA256 = Owner::observationHash(r.observation);
         }},
    };
    const Owner::Pins pinned = pins();
    for (const auto& c : cases) {
        Owner::Receipt broken = receipt();
        c.change(broken);
        writeReceipt(broken.toJson());
        EXPECT_EQ(journalErrorOf([&] { Owner::completed(run(), pinned); }), JournalError::Case::invalidProof) << c.what;
    }
    auto extraKey = receipt().toJson();
    extraKey["note"] = "kept";
    writeReceipt(extraKey);
    EXPECT_TRUE(Owner::completed(run(), pinned));
    auto missing = receipt().toJson();
    missing.erase("currentAuthority");
    writeReceipt(missing);
    EXPECT_THROW(Owner::completed(run(), pinned), platform::DecodingError);
}

TEST_F(OwnerArrangementTest, AStoredObservationMustFitTheRunsWindows) {
    const Ledger source = pinnedHistory();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::function<void(Owner::Observation&)> change;
    } cases[] = {
        {"one pass", [](Owner::Observation& o) { o.raw.twoCompletePasses = false; }},
        {"no current Space", [](Owner::Observation& o) { o.current = 0; }},
        {"a current Space of another display", [](Owner::Observation& o) { o.display = 2; }},
        {"a current Space not observed", [](Owner::Observation& o) { o.current = 12; }},
        {"no front process", [](Owner::Observation& o) { o.frontPID = 0; }},
        {"a window twice", [](Owner::Observation& o) { o.windows.push_back(o.windows.front()); }},
        {"an absent id twice", [](Owner::Observation& o) { o.absentIDs.push_back(43); }},
        {"a window both present and absent", [](Owner::Observation& o) { o.absentIDs.push_back(41); }},
        {"a run window unaccounted", [](Owner::Observation& o) { o.absentIDs.clear(); }},
        {"a window of no frame intent", [](Owner::Observation& o) { o.absentIDs.push_back(44); }},
        {"a window without an owner", [](Owner::Observation& o) { o.windows[0].window.pid = 0; }},
        {"a window without an epoch", [](Owner::Observation& o) { o.windows[0].window.processEpoch = 0; }},
        {"a zero width", [](Owner::Observation& o) { o.windows[1].frame.width = 0; }},
        {"a frame beyond a million points", [](Owner::Observation& o) { o.windows[1].frame.x = 1'000'000; }},
        {"a frame that is not a number", [nan](Owner::Observation& o) { o.windows[0].frame.y = nan; }},
        {"an absent window still listed", [](Owner::Observation& o) { o.raw.firstWindowIDs.insert(43); }},
        {"an invalid raw reading", [](Owner::Observation& o) { o.raw.spaces.push_back(Space{0, 1, true}); }},
    };
    for (const auto& c : cases) {
        Owner::Observation observation = arrangement();
        c.change(observation);
        EXPECT_EQ(journalErrorOf([&] { Owner::validateObservation(observation, source); }), JournalError::Case::invalidProof) << c.what;
    }
    EXPECT_NO_THROW(Owner::validateObservation(arrangement(), source));

    // A run without frame intents is observed with no windows at all.
    Ledger bare = source;
    bare.frames.reset();
    Owner::Observation empty = arrangement();
    empty.windows.clear();
    empty.absentIDs.clear();
    EXPECT_NO_THROW(Owner::validateObservation(empty, bare));
    empty.current = 0;
    EXPECT_EQ(journalErrorOf([&] { Owner::validateObservation(empty, bare); }), JournalError::Case::invalidProof);
}

TEST_F(OwnerArrangementTest, TheObservationPinIgnoresOrderOnly) {
    const Owner::Observation observation = arrangement();
    Owner::Observation reordered = observation;
    std::reverse(reordered.windows.begin(), reordered.windows.end());
    std::reverse(reordered.raw.windows.begin(), reordered.raw.windows.end());
    EXPECT_EQ(Owner::observationHash(reordered), Owner::observationHash(observation));
    Owner::Observation twoAbsent = observation;
    twoAbsent.absentIDs = {44, 43};
    Owner::Observation sortedAbsent = observation;
    sortedAbsent.absentIDs = {43, 44};
    EXPECT_EQ(Owner::observationHash(twoAbsent), Owner::observationHash(sortedAbsent));

    Owner::Observation front = observation;
    front.frontPID = -1;
    Owner::Observation moved = observation;
    moved.windows[0].frame.x = 1;
    Owner::Observation seen = observation;
    seen.raw.allWindowIDs.insert(99);
    for (const auto& changed : {front, moved, seen}) EXPECT_NE(Owner::observationHash(changed), Owner::observationHash(observation));
}

TEST_F(OwnerArrangementTest, TheReviewerManifestNamesTheRealmAndTheVersion) {
    EXPECT_NO_THROW(Owner::validateManifest(manifest()));
    EXPECT_NO_THROW(Owner::validateManifest(R"({"realm":"vantoro-mac-v1","version":"0.1.77","files":{}})"));
    for (const char* bad : {R"({"realm":"vantoro-mac-v1","version":"0.1.78","files":{}})", R"({"realm":"vantoro-mac-v1","files":{}})",
                            R"({"realm":"other","version":"0.1.77","files":{}})", R"({"realm":"vantoro-mac-v1","version":"0.1.77","files":[]})",
                            R"({"realm":"vantoro-mac-v1","version":"0.1.77","files":{"a.cpp":7}})", R"(["vantoro-mac-v1"])"}) {
        EXPECT_EQ(journalErrorOf([&] { Owner::validateManifest(bad); }), JournalError::Case::invalidProof) << bad;
    }
    EXPECT_THROW(Owner::validateManifest("{"), platform::DecodingError);
}

}  // namespace
