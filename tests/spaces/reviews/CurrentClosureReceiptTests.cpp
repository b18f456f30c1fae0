#include <gtest/gtest.h>

#include <functional>

#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/reviews/RunReviewReceipts.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "tests/spaces/FrameReceiptFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Closure = NativeCurrentClosureReview;
using Case = JournalError::Case;

namespace {

constexpr const char* kClosedMove = "1C6E2A90-3B4D-4F51-8A72-9D0E1F2A3B4C";
constexpr const char* kFrame = "2D7F3BA1-4C5E-4062-9B83-AE1F203B4C5D";
constexpr const char* kStayingFrame = "3E8A4CB2-5D6F-4173-AC94-BF20314C5D6E";

// The ended process's window 41 was moved from desktop 10 to 11 and resized;
// window 42 was resized and stays.
Ledger closedWindowLedger() {
    Ledger ledger = ledgerOf({confirmedMove(kClosedMove, window(41), 10, 11)});
    FrameIntent frame = frameIntent(kFrame, window(41), IntentPhase::confirmed);
    frame.space = 11;
    ledger.frames = std::vector<FrameIntent>{frame, frameIntent(kStayingFrame, window(42), IntentPhase::confirmed)};
    return ledger;
}

// The window's process is gone: window 41 is listed nowhere, window 42 stays on desktop 11.
Closure::Observation endedObservation(const Window& closed) {
    Closure::Observation observation;
    observation.window = closed;
    observation.kind = Closure::Kind::processLifetimeEnded;
    observation.before = Closure::ProcessSample{-1, 3, 0};
    observation.after = observation.before;
    observation.raw = rawObservation({Space{10, 1, true}, Space{11, 1, true}, Space{12, 1, false}}, {{window(42), {11}}});
    observation.display = 1;
    observation.current = 11;
    observation.frontPID = 900;
    return observation;
}

class CurrentClosureReceiptTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        ledger_ = closedWindowLedger();
        bytes_ = ledger_.encode();
        run_ = runWith(ledger_);
    }

    Closure::Receipt receiptFor(const char* anchor) const {
        Closure::Receipt receipt;
        receipt.parentRun = uuid(run_.filename().c_str());
        receipt.journalRun = ledger_.run;
        receipt.anchorID = uuid(anchor);
        receipt.window = window(41);
        receipt.sourceLedger = bytes_;
        receipt.sourceLedgerSHA256 = ReceiptFiles::hash(bytes_);
        receipt.originalSourceManifest = kSourceManifest;
        receipt.originalSourceSHA256 = ReceiptFiles::hash(kSourceManifest);
        receipt.reviewerSourceSHA256 = std::string(64, 'c');
        receipt.osBuild = "24F74";
        receipt.disposition = Closure::kDisposition;
        receipt.historicalOutcome = Closure::kHistoricalOutcome;
        receipt.observation = endedObservation(window(41));
        receipt.observationSHA256 = Closure::observationHash(receipt.observation);
        receipt.local = LocalSpaceAuthority{4000, 0};
        return receipt;
    }
    void write(const Closure::Receipt& receipt) const {
        writeReceipt(Closure::receiptPath(run_, receipt.anchorID), receipt.toJson());
    }
    void replaceLedger(const Ledger& ledger) {
        std::filesystem::remove(run_ / DurableJournal::kFileName);
        writeFile(run_ / DurableJournal::kFileName, ledger.encode());
    }
    std::string current() const { return readAll(run_ / DurableJournal::kFileName); }

    Ledger ledger_;
    std::string bytes_;
    std::filesystem::path run_;
};

TEST_F(CurrentClosureReceiptTest, AnAnchorCoversEveryOwedEffectOfItsExactWindow) {
    for (const char* anchor : {kClosedMove, kFrame}) {
        const auto covered = Closure::obligations(ledger_, uuid(anchor));
        EXPECT_EQ(covered.window, window(41)) << anchor;
        EXPECT_EQ(covered.frames, std::set<platform::Uuid>{uuid(kFrame)}) << anchor;
        EXPECT_EQ(covered.moves, std::set<platform::Uuid>{uuid(kClosedMove)}) << anchor;
    }
    Ledger otherProcess = ledger_;
    (*otherProcess.frames)[0].window = window(41, 701);
    EXPECT_TRUE(Closure::obligations(otherProcess, uuid(kClosedMove)).frames.empty()) << "same number, another pid";
}

TEST_F(CurrentClosureReceiptTest, ObligationsRefuseLedgersAndAnchorsThatOweNothing) {
    const struct {
        const char* what;
        const char* anchor;
        std::function<void(Ledger&)> change;
    } cases[] = {
        {"format 3", kClosedMove, [](Ledger& l) { l.format = 3; }},
        {"129 frame intents", kClosedMove,
         [](Ledger& l) {
             while (l.frames->size() < 129) {
                 FrameIntent extra = l.frames->back();
                 extra.id = platform::Uuid::random();
                 l.frames->push_back(extra);
             }
         }},
        {"257 intents", kFrame,
         [](Ledger& l) {
             while (l.intents.size() < 257) {
                 Intent extra = confirmedMove(kClosedMove, window(43), 10, 11);
                 extra.id = platform::Uuid::random();
                 l.intents.push_back(extra);
             }
         }},
        {"an intent id repeated as a frame id", kClosedMove, [](Ledger& l) { (*l.frames)[1].id = uuid(kClosedMove); }},
        {"an unknown frame write", kClosedMove, [](Ledger& l) { (*l.frames)[1].phase = IntentPhase::effectUnknown; }},
        {"a leased move", kFrame,
         [](Ledger& l) {
             l.intents[0].compatLease = CompatLease{11, 3};
         }},
        {"a relinquished move", kClosedMove,
         [](Ledger& l) {
             l.intents[0].relinquished = true;
             l.frames->erase(l.frames->begin());
         }},
        {"a reversed move", kClosedMove,
         [](Ledger& l) {
             Intent reverse = confirmedMove(kStayingFrame, window(41), 11, 10);
             reverse.id = platform::Uuid::random();
             reverse.reverseOf = uuid(kClosedMove);
             l.intents.push_back(reverse);
             (*l.frames)[0].restored = true;
         }},
        {"a create", kClosedMove,
         [](Ledger& l) {
             Intent create = preparedIntent(kClosedMove, Command::create(1));
             create.phase = IntentPhase::confirmed;
             l.intents = {create};
         }},
        {"a restored frame", kFrame,
         [](Ledger& l) {
             l.intents.clear();
             (*l.frames)[0].restored = true;
         }},
    };
    for (const auto& c : cases) {
        Ledger ledger = ledger_;
        c.change(ledger);
        EXPECT_EQ(journalErrorOf([&] { Closure::obligations(ledger, uuid(c.anchor)); }), Case::invalidProof) << c.what;
    }
}

TEST_F(CurrentClosureReceiptTest, WithoutReceiptsEveryReaderAnswersItsInput) {
    EXPECT_TRUE(Closure::receipts(run_, bytes_).empty());
    EXPECT_EQ(Closure::overlayFrames(run_, bytes_, *ledger_.frames), *ledger_.frames);
    EXPECT_EQ(Closure::overlayMoves(run_, bytes_), ledger_.intents);
}

TEST_F(CurrentClosureReceiptTest, AValidReceiptSettlesTheClosedWindowOnly) {
    write(receiptFor(kClosedMove));
    ASSERT_EQ(Closure::receipts(run_, bytes_).size(), 1u);
    const auto frames = RunReviewReceipts::activeFrames(run_, bytes_);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.front().id, uuid(kStayingFrame));
    EXPECT_TRUE(RunReviewReceipts::activeMoves(run_, bytes_).empty());
}

TEST_F(CurrentClosureReceiptTest, AReversedMoveOfAClosedWindowLeavesTheMoveListButItsReverseStays) {
    Ledger reversed = ledger_;
    Intent reverse = confirmedMove(kStayingFrame, window(41), 11, 10);
    reverse.id = uuid("4F9B5DC3-6E70-4284-BDA5-C031425D6E7F");
    reverse.reverseOf = uuid(kClosedMove);
    reversed.intents.push_back(reverse);
    replaceLedger(reversed);
    bytes_ = current();
    ledger_ = reversed;
    write(receiptFor(kFrame));
    const auto moves = RunReviewReceipts::activeMoves(run_, bytes_);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves.front().id, reverse.id);
}

TEST_F(CurrentClosureReceiptTest, AReceiptThatNoLongerProvesItsClosureHoldsEveryReader) {
    const auto readersRefuse = [&](const char* what) {
        EXPECT_EQ(journalErrorOf([&] { Closure::receipts(run_, current()); }), Case::invalidProof) << what;
        EXPECT_EQ(journalErrorOf([&] { RunReviewReceipts::activeFrames(run_, current()); }), Case::invalidProof) << what;
        EXPECT_EQ(journalErrorOf([&] { RunReviewReceipts::activeMoves(run_, current()); }), Case::invalidProof) << what;
    };
    const struct {
        const char* what;
        std::function<void(Closure::Receipt&)> change;
    } cases[] = {
        {"another window", [](Closure::Receipt& r) { r.window = window(41, 701); }},
        {"a reviewer hash of another length", [](Closure::Receipt& r) { r.reviewerSourceSHA256 = "c"; }},
        {"an input epoch", [](Closure::Receipt& r) { r.local.inputEpoch = 1; }},
        {"another disposition", [](Closure::Receipt& r) { r.disposition = "window-closed"; }},
        {"a manifest of another realm",
         [](Closure::Receipt& r) {
             r.originalSourceManifest = R"({"files":{},"realm":"other"})";
             r.originalSourceSHA256 = ReceiptFiles::hash(r.originalSourceManifest);
         }},
        {"the window still listed",
         [](Closure::Receipt& r) {
             r.observation.raw.allWindowIDs.insert(41);
             r.observationSHA256 = Closure::observationHash(r.observation);
         }},
    };
    for (const auto& c : cases) {
        Closure::Receipt receipt = receiptFor(kClosedMove);
        c.change(receipt);
        write(receipt);
        readersRefuse(c.what);
        std::filesystem::remove(Closure::receiptPath(run_, receipt.anchorID));
    }

    // A file named in lower case, or a second receipt for the same window.
    const Closure::Receipt valid = receiptFor(kClosedMove);
    std::string lower = Closure::receiptPath(run_, valid.anchorID).filename().string();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    lower.replace(0, std::string(Closure::kReceiptPrefix).size(), Closure::kReceiptPrefix);
    writeReceipt(run_ / lower, valid.toJson());
    readersRefuse("a lower-case name");
    std::filesystem::remove(run_ / lower);
    write(valid);
    write(receiptFor(kFrame));
    readersRefuse("two receipts for one window");
    std::filesystem::remove(Closure::receiptPath(run_, uuid(kFrame)));

    // A frame appended for the window after the review.
    Ledger appended = ledger_;
    FrameIntent later = frameIntent(kStayingFrame, window(41), IntentPhase::confirmed);
    later.id = platform::Uuid::random();
    appended.frames->push_back(later);
    replaceLedger(appended);
    readersRefuse("a frame intent appended for the closed window");
}

TEST_F(CurrentClosureReceiptTest, TheReceiptFilesOfBothKindsShareOneBudget) {
    const auto fill = [&](size_t files, size_t eachBytes) {
        for (size_t index = 0; index < files; ++index) {
            const char* prefix = index % 2 ? Closure::kReceiptPrefix : Closure::kConfirmedFramePrefix;
            writeFile(run_ / (prefix + std::to_string(1000 + index) + ".json"), std::string(eachBytes, ' '));
        }
    };
    fill(128, 10);
    writeFile(run_ / "unrelated.json", std::string(600'000, ' '));
    EXPECT_EQ(Closure::receiptFiles(run_).size(), 128u) << "other names are not counted";
    fill(129, 10);
    EXPECT_EQ(journalErrorOf([&] { Closure::receiptFiles(run_); }), Case::bound);
    EXPECT_EQ(journalErrorOf([&] { RunReviewReceipts::activeMoves(run_, bytes_); }), Case::bound);

    for (const auto& name : namesIn(run_)) {
        if (name != DurableJournal::kFileName) std::filesystem::remove(run_ / name);
    }
    writeFile(run_ / (std::string(Closure::kConfirmedFramePrefix) + "a.json"), std::string(250'000, ' '));
    writeFile(run_ / (std::string(Closure::kReceiptPrefix) + "b.json"), std::string(250'000, ' '));
    EXPECT_EQ(Closure::receiptFiles(run_).size(), 2u) << "exactly 500,000 bytes";
    std::filesystem::remove(run_ / (std::string(Closure::kReceiptPrefix) + "b.json"));
    writeFile(run_ / (std::string(Closure::kReceiptPrefix) + "b.json"), std::string(250'001, ' '));
    EXPECT_EQ(journalErrorOf([&] { Closure::receiptFiles(run_); }), Case::bound);
}

// --- The observation record ---

Closure::Observation closedWindowObservation() {
    Closure::Observation observation = endedObservation(window(41));
    observation.kind = Closure::Kind::windowClosed;
    observation.before = Closure::ProcessSample{0, 0, window(41).processEpoch};
    observation.after = observation.before;
    observation.axComplete = true;
    observation.raw = rawObservation({Space{10, 1, true}, Space{11, 1, true}, Space{12, 1, false}},
                                     {{window(42), {11}}, {window(43), {10}}, {window(44), {10}}});
    observation.ax = {Closure::AXRow{43, 0, 700, "AXWindow", 0}, Closure::AXRow{44, 0, 700, "AXWindow", 0}};
    observation.cgOwners = {Closure::CGOwner{43, 700, window(41).processEpoch},
                            Closure::CGOwner{44, 700, window(41).processEpoch}};
    return observation;
}

TEST(CurrentClosureObservationTest, AdmissibilityNeedsTheWindowGoneAndItsProcessConsistent) {
    EXPECT_NO_THROW(Closure::admissible(endedObservation(window(41))));
    EXPECT_NO_THROW(Closure::admissible(closedWindowObservation()));
    Closure::Observation reused = endedObservation(window(41));
    reused.before = reused.after = Closure::ProcessSample{0, 0, 42};
    EXPECT_NO_THROW(Closure::admissible(reused)) << "the pid now names another process";
    Closure::Observation bare = closedWindowObservation();
    bare.ax.clear();
    bare.cgOwners.clear();
    EXPECT_NO_THROW(Closure::admissible(bare)) << "a live process without other windows";

    using Change = std::function<void(Closure::Observation&)>;
    const struct {
        const char* what;
        bool closed;
        Change change;
    } cases[] = {
        {"samples that differ", false, [](Closure::Observation& o) { o.after.error = 1; }},
        {"the number still listed", false, [](Closure::Observation& o) { o.raw.firstWindowIDs.insert(41); }},
        {"a fullscreen current Space", false, [](Closure::Observation& o) { o.current = 12; }},
        {"one pass only", false, [](Closure::Observation& o) { o.raw.twoCompletePasses = false; }},
        {"an ended process with its list read", false, [](Closure::Observation& o) { o.axComplete = true; }},
        {"an ended process with a row", false,
         [](Closure::Observation& o) {
             o.ax = {Closure::AXRow{43, 0, 700, "AXWindow", 0}};
         }},
        {"a role that is not a window", true, [](Closure::Observation& o) { o.ax[0].role = "AXScrollArea"; }},
        {"the anchor's own number", true,
         [](Closure::Observation& o) {
             o.ax[0].id = 41;
             o.cgOwners[0].id = 41;
         }},
        {"a row missing from the first pass", true, [](Closure::Observation& o) { o.raw.firstWindowIDs.erase(43); }},
        {"an owner of another pid", true, [](Closure::Observation& o) { o.cgOwners[1].pid = 701; }},
        {"an owner of another lifetime", true, [](Closure::Observation& o) { o.cgOwners[1].epoch = 7; }},
        {"65 rows", true,
         [](Closure::Observation& o) {
             while (o.ax.size() < 65) o.ax.push_back(o.ax.front());
         }},
    };
    for (const auto& c : cases) {
        Closure::Observation observation = c.closed ? closedWindowObservation() : endedObservation(window(41));
        c.change(observation);
        EXPECT_EQ(journalErrorOf([&] { Closure::admissible(observation); }), Case::invalidProof) << c.what;
    }
}

TEST(CurrentClosureObservationTest, TheHashIgnoresTheOrderOfReadingButNotOfTheSpaces) {
    const Closure::Observation observation = closedWindowObservation();
    Closure::Observation reordered = observation;
    std::swap(reordered.ax[0], reordered.ax[1]);
    std::swap(reordered.cgOwners[0], reordered.cgOwners[1]);
    std::reverse(reordered.raw.windows.begin(), reordered.raw.windows.end());
    EXPECT_EQ(Closure::observationHash(reordered), Closure::observationHash(observation));
    Closure::Observation spaces = observation;
    std::swap(spaces.raw.spaces[0], spaces.raw.spaces[1]);
    EXPECT_NE(Closure::observationHash(spaces), Closure::observationHash(observation));
    EXPECT_EQ(Closure::observationHash(observation).size(), 64u);
}

}  // namespace
