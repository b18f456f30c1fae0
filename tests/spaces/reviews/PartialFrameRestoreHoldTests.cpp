#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"
#include "native/SpacesRuntime/reviews/RunReviewReceipts.h"
#include "tests/spaces/FrameReceiptFixtures.h"
#include "tests/spaces/reviews/ReviewFixtures.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/runs/RunHolds.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Partial = NativePartialFrameRestoreReview;
namespace Original = NativeOriginalFrameReview;

namespace {

constexpr const char* kPartialFrame = "9D4C2B1A-0E8F-4A7B-8C6D-5E4F3A2B1C0D";
const FrameBox kTarget{100, 100, 800, 600};
const FrameBox kPartial{140, 100, 800, 600};

Window partialWindow() { return window(81, 800); }

// A run whose frame write of window 61 was settled by an original-frame review
// and whose confirmed frame intent of window 81 was put back at its size but
// not its position; the incident record of that run; and the review receipt.
class PartialFrameRestoreHoldTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        FrameIntent partial = frameIntent(kPartialFrame, partialWindow(), IntentPhase::confirmed);
        partial.original = kTarget;
        ledger_ = ledgerOf({});
        ledger_.frames = std::vector<FrameIntent>{frameIntent(kOwnerFrame, window(61, 800), IntentPhase::effectUnknown), partial};
        ledgerBytes_ = ledger_.encode();
        run_ = runWith(ledger_);
        ownerBytes_ = writeReceipt(run_ / Original::kReceiptName, originalFrameReceipt(run_, ledgerBytes_, ledger_.frames->front()).toJson());
        evidence_ = {{"issued.json", R"({"issued":1})"}, {"native-output.txt", "moved 81\n"}};

        incident_.parent = *platform::Uuid::parse(run_.filename().string());
        incident_.frameID = uuid(kPartialFrame);
        incident_.ownerFrameID = uuid(kOwnerFrame);
        incident_.observedPartial = kPartial;
        incident_.target = kTarget;
        for (const auto& [name, bytes] : evidence_) incident_.evidencePins[name] = ReceiptFiles::hash(bytes);
        incident_.ledgerSHA256 = ReceiptFiles::hash(ledgerBytes_);
        incident_.ownerReceiptSHA256 = ReceiptFiles::hash(ownerBytes_);
        incident_.failedSourceSHA256 = ReceiptFiles::hash(kSourceManifest);
        incident_.window = partialWindow();
        incident_.space = 10;
        incident_.display = kPhysical;
        incident_.displayMode = 7;
        incident_.requested = partial.requested;
        incident_.applied = *partial.applied;
    }

    Partial::Receipt validReceipt() const {
        Partial::Receipt receipt;
        receipt.parentRun = incident_.parent;
        receipt.frameID = incident_.frameID;
        receipt.sourceLedger = ledgerBytes_;
        receipt.sourceLedgerSHA256 = incident_.ledgerSHA256;
        receipt.ownerReceipt = ownerBytes_;
        receipt.ownerReceiptSHA256 = incident_.ownerReceiptSHA256;
        receipt.failedSourceManifest = kSourceManifest;
        receipt.failedSourceSHA256 = incident_.failedSourceSHA256;
        receipt.evidence = evidence_;
        receipt.evidenceSHA256 = Partial::evidenceHash(evidence_, incident_);
        receipt.reviewerSourceSHA256 = std::string(64, 'c');
        receipt.osBuild = "24F74";
        receipt.historicalReverseOutcome = "unknown";
        receipt.freshAuthority = "one-shot-local-position-only";
        receipt.observation = observation();
        receipt.observationSHA256 = BaselinePin::hash(receipt.observation);
        receipt.current = 10;
        receipt.observedFrame = kPartial;
        receipt.targetFrame = kTarget;
        receipt.local = LocalSpaceAuthority{4000, 0};
        return receipt;
    }

    static Snapshot observation() {
        return Snapshot{{Space{10, kPhysical, true}, Space{11, kPhysical, true}}, {{partialWindow(), {10}}, {window(61, 800), {10}}}};
    }

    // The correction's visit journal with the restore of the frame under way (false) or finished (true).
    DesktopVisitLedger correction(bool finished) const {
        DesktopVisitLedger journal;
        journal.run = platform::Uuid::random();
        journal.display = kPhysical;
        journal.original = 10;
        journal.baseline = observation();
        journal.frameRestores = {{uuid(kPartialFrame), finished}};
        return journal;
    }

    void writePartial(const Partial::Receipt& receipt) {
        std::filesystem::remove(run_ / Partial::kReceiptName);
        writeReceipt(run_ / Partial::kReceiptName, receipt.toJson());
    }
    void writeCorrection(const DesktopVisitLedger& journal) { writeJson(run_ / Partial::kCorrectionJournal, journal.toJson()); }
    // The run's journal after the correction recorded the frame restored.
    void markRestored() {
        Ledger restored = ledger_;
        (*restored.frames)[1].restored = true;
        writeFile(run_ / DurableJournal::kFileName, restored.encode());
    }
    bool held() const { return Partial::requiresHold(run_, incident_); }

    Ledger ledger_;
    std::string ledgerBytes_;
    std::string ownerBytes_;
    std::map<std::string, std::string> evidence_;
    std::filesystem::path run_;
    Partial::Incident incident_;
};

TEST_F(PartialFrameRestoreHoldTest, ARunWithoutTheReceiptIsHeldOnlyByAStrayCorrectionJournal) {
    std::filesystem::remove(run_ / DurableJournal::kFileName);
    EXPECT_FALSE(held()) << "nothing else is read";
    EXPECT_NO_THROW(Partial::requireNormalRestoreReady(run_));
    writeCorrection(correction(false));
    EXPECT_EQ(journalErrorOf([&] { held(); }), JournalError::Case::invalidProof);
    std::filesystem::remove(run_ / Partial::kCorrectionJournal);
    std::filesystem::create_symlink(home() / "nowhere", run_ / Partial::kCorrectionJournal);
    EXPECT_EQ(journalErrorOf([&] { held(); }), JournalError::Case::invalidProof) << "a dangling link is a journal too";
}

TEST_F(PartialFrameRestoreHoldTest, TheHoldFollowsTheCorrectionFromReviewToFinish) {
    writePartial(validReceipt());
    EXPECT_TRUE(held()) << "reviewed, correction not begun";
    writeCorrection(correction(false));
    EXPECT_TRUE(held()) << "correcting";
    markRestored();
    EXPECT_TRUE(held()) << "the journal recorded the frame restored, the correction journal not yet";
    std::filesystem::remove(run_ / Partial::kCorrectionJournal);
    writeCorrection(correction(true));
    EXPECT_FALSE(held()) << "corrected: the same receipt still validates against the new ledger";

    writeFile(run_ / DurableJournal::kFileName, ledgerBytes_);
    EXPECT_EQ(journalErrorOf([&] { held(); }), JournalError::Case::invalidProof) << "finished while the intent is not restored";
}

TEST_F(PartialFrameRestoreHoldTest, ACorrectionJournalOfAnotherShapeIsRefused) {
    writePartial(validReceipt());
    const struct {
        const char* what;
        std::function<void(DesktopVisitLedger&)> change;
    } cases[] = {
        {"a second frame restore", [](DesktopVisitLedger& j) { j.frameRestores[platform::Uuid::random()] = false; }},
        {"another frame restore", [](DesktopVisitLedger& j) { j.frameRestores = {{uuid(kOwnerFrame), false}}; }},
        {"a visit", [](DesktopVisitLedger& j) { j.visits.push_back(visit(DesktopVisitRecord::Phase::confirmed)); }},
        {"an empty list of continuations", [](DesktopVisitLedger& j) { j.continuations = std::vector<Snapshot>{}; }},
        {"another display", [](DesktopVisitLedger& j) { j.display = kVirtual; }},
        {"another original Space", [](DesktopVisitLedger& j) { j.original = 11; }},
        {"another baseline", [](DesktopVisitLedger& j) { std::swap(j.baseline.spaces[0], j.baseline.spaces[1]); }},
    };
    for (const auto& c : cases) {
        DesktopVisitLedger journal = correction(false);
        c.change(journal);
        writeCorrection(journal);
        EXPECT_EQ(journalErrorOf([&] { held(); }), JournalError::Case::invalidProof) << c.what;
    }
}

TEST_F(PartialFrameRestoreHoldTest, AReceiptThatIsNotTheIncidentsIsRefusedEvenAfterAFinishedCorrection) {
    markRestored();
    writeCorrection(correction(true));
    const auto observed = [](std::function<void(Snapshot&)> change) {
        return [change](Partial::Receipt& r) {
            change(r.observation);
            r.observationSHA256 = BaselinePin::hash(r.observation);
        };
    };
    const struct {
        const char* what;
        std::function<void(Partial::Receipt&)> change;
    } cases[] = {
        {"format 2", [](Partial::Receipt& r) { r.format = 2; }},
        {"another frame intent", [](Partial::Receipt& r) { r.frameID = uuid(kOwnerFrame); }},
        {"a ledger that is not the pinned one", [](Partial::Receipt& r) { r.sourceLedger += " "; }},
        {"an owner receipt that is not the pinned one", [](Partial::Receipt& r) { r.ownerReceipt += " "; }},
        {"a manifest that is not the pinned one", [](Partial::Receipt& r) { r.failedSourceManifest += " "; }},
        {"a reviewer pin of 63 characters", [](Partial::Receipt& r) { r.reviewerSourceSHA256.pop_back(); }},
        {"no build", [](Partial::Receipt& r) { r.osBuild.clear(); }},
        {"another outcome", [](Partial::Receipt& r) { r.historicalReverseOutcome = "reversed"; }},
        {"another authority", [](Partial::Receipt& r) { r.freshAuthority = "one-shot-local-position"; }},
        {"another current Space", [](Partial::Receipt& r) { r.current = 11; }},
        {"another observed frame", [](Partial::Receipt& r) { r.observedFrame.x += 1; }},
        {"input epoch 1", [](Partial::Receipt& r) { r.local.inputEpoch = 1; }},
        {"generation 0", [](Partial::Receipt& r) { r.local.generation = 0; }},
        {"an evidence file more", [](Partial::Receipt& r) { r.evidence["process-exit.json"] = "{}"; }},
        {"an evidence file changed", [](Partial::Receipt& r) { r.evidence["issued.json"] += " "; }},
        {"an evidence pin of another set", [](Partial::Receipt& r) { r.evidenceSHA256 = std::string(64, '0'); }},
        {"an observation pin of another observation", [](Partial::Receipt& r) { r.observationSHA256 = std::string(64, '0'); }},
        {"the window on two Spaces", observed([](Snapshot& s) { s.membership[partialWindow()] = {10, 11}; })},
        {"the Space not ordinary", observed([](Snapshot& s) { s.spaces[0].ordinary = false; })},
        {"the Space on another display", observed([](Snapshot& s) { s.spaces[0].display = kVirtual; })},
    };
    for (const auto& c : cases) {
        Partial::Receipt receipt = validReceipt();
        c.change(receipt);
        writePartial(receipt);
        EXPECT_EQ(journalErrorOf([&] { held(); }), JournalError::Case::invalidProof) << c.what;
    }
    writePartial(validReceipt());
    EXPECT_FALSE(held());
}

TEST_F(PartialFrameRestoreHoldTest, TheRunMustStillContinueThePinnedLedgerAndKeepItsOtherReceipts) {
    writePartial(validReceipt());
    Ledger ownerRestored = ledger_;
    (*ownerRestored.frames)[0].restored = true;
    writeFile(run_ / DurableJournal::kFileName, ownerRestored.encode());
    EXPECT_EQ(journalErrorOf([&] { held(); }), JournalError::Case::invalidProof) << "the owner frame intent restored";
    writeFile(run_ / DurableJournal::kFileName, ledgerBytes_);
    EXPECT_TRUE(held());

    auto other = originalFrameReceipt(run_, ledgerBytes_, ledger_.frames->front());
    other.local.generation = 4001;
    std::filesystem::remove(run_ / Original::kReceiptName);
    writeReceipt(run_ / Original::kReceiptName, other.toJson());
    EXPECT_EQ(journalErrorOf([&] { held(); }), JournalError::Case::invalidProof) << "another original-frame receipt";
    std::filesystem::remove(run_ / Original::kReceiptName);
    writeFile(run_ / Original::kReceiptName, ownerBytes_);

    // Every other frame receipt of the run is validated too; one that does
    // not decode keeps the run held.
    writeFile(run_ / (std::string(RunReviewReceipts::kConfirmedFramePrefix) + kPartialFrame + ".json"), "{}");
    EXPECT_THROW(held(), platform::DecodingError);
}

TEST_F(PartialFrameRestoreHoldTest, ThisBuildServesNoIncidentSoAPresentReceiptHolds) {
    writePartial(validReceipt());
    EXPECT_FALSE(Partial::incident().has_value());
    EXPECT_EQ(journalErrorOf([&] { Partial::requiresHold(run_); }), JournalError::Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { Partial::requireNormalRestoreReady(run_); }), JournalError::Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { RunHolds::visitJournalsHold(run_); }), JournalError::Case::invalidProof);

    std::filesystem::remove(run_ / Partial::kReceiptName);
    writeFile(run_ / Partial::kReceiptName, "{}");
    EXPECT_THROW(Partial::requiresHold(run_, incident_), platform::DecodingError);
    std::filesystem::remove(run_ / Partial::kReceiptName);
    writeReceipt(home() / "partial.json", validReceipt().toJson());
    std::filesystem::create_symlink(home() / "partial.json", run_ / Partial::kReceiptName);
    EXPECT_EQ(journalErrorOf([&] { held(); }), JournalError::Case::unsafeStorage);
}

TEST_F(PartialFrameRestoreHoldTest, AHeldRunRefusesANormalRestoreUntilCorrected) {
    writePartial(validReceipt());
    EXPECT_EQ(journalErrorOf([&] { Partial::requireNormalRestoreReady(run_, incident_); }), JournalError::Case::recoveryOnly);
    markRestored();
    writeCorrection(correction(true));
    EXPECT_NO_THROW(Partial::requireNormalRestoreReady(run_, incident_));
}

TEST_F(PartialFrameRestoreHoldTest, TheEvidenceHashIsTheHashOfThePinsForTheExactSet) {
    EXPECT_EQ(Partial::evidenceHash(evidence_, incident_),
              ReceiptFiles::hash(ReceiptFiles::encode(platform::JsonFields::object(incident_.evidencePins))));
    auto extra = evidence_;
    extra["process-exit.json"] = "{}";
    EXPECT_EQ(journalErrorOf([&] { Partial::evidenceHash(extra, incident_); }), JournalError::Case::invalidProof);
    auto missing = evidence_;
    missing.erase("issued.json");
    EXPECT_EQ(journalErrorOf([&] { Partial::evidenceHash(missing, incident_); }), JournalError::Case::invalidProof);
}

}  // namespace

TEST_F(PartialFrameRestoreHoldTest, EvidenceIsReadOnlyWhereNobodyElseMayChangeIt) {
    const auto folder = home() / "evidence";
    std::filesystem::create_directory(folder);
    const auto file = folder / "issued.json";
    const struct {
        const char* what;
        mode_t mode;
        size_t size;
        std::optional<JournalError::Case> refusal;
    } cases[] = {
        {"readable by all", 0644, 10, std::nullopt},
        {"private", 0600, 10, std::nullopt},
        {"empty", 0644, 0, std::nullopt},
        {"at the limit", 0644, Partial::kEvidenceLimit, std::nullopt},
        {"one byte over", 0644, Partial::kEvidenceLimit + 1, JournalError::Case::unsafeStorage},
        {"writable by the group", 0664, 10, JournalError::Case::unsafeStorage},
        {"writable by others", 0646, 10, JournalError::Case::unsafeStorage},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        writeFile(file, std::string(c.size, 'e'), c.mode);
        if (c.refusal) {
            EXPECT_EQ(journalErrorOf([&] { Partial::readEvidence(file); }), *c.refusal) << c.what;
        } else {
            EXPECT_EQ(Partial::readEvidence(file).size(), c.size) << c.what;
        }
    }

    writeFile(file, "{}", 0644);
    std::filesystem::create_hard_link(file, folder / "second-name.json");
    EXPECT_EQ(journalErrorOf([&] { Partial::readEvidence(file); }), JournalError::Case::unsafeStorage) << "two links";
    std::filesystem::remove(folder / "second-name.json");
    std::filesystem::create_directory_symlink(folder, home() / "linked");
    EXPECT_EQ(journalErrorOf([&] { Partial::readEvidence(home() / "linked" / "issued.json"); }),
              JournalError::Case::unsafeStorage)
        << "a link anywhere on the path";
    std::filesystem::create_symlink(file, folder / "link.json");
    EXPECT_EQ(journalErrorOf([&] { Partial::readEvidence(folder / "link.json"); }), JournalError::Case::unsafeStorage);
    EXPECT_EQ(journalErrorOf([&] { Partial::readEvidence(folder / "absent.json"); }), JournalError::Case::unsafeStorage);
    EXPECT_EQ(Partial::readEvidence(file), "{}");
}

TEST_F(PartialFrameRestoreHoldTest, TheEvidenceSetIsReadWholeAndEachFileHeldToItsPin) {
    incident_.evidenceRoot = home() / "evidence";
    std::filesystem::create_directory(incident_.evidenceRoot);
    for (const auto& [name, bytes] : evidence_) writeFile(incident_.evidenceRoot / name, bytes, 0644);
    EXPECT_EQ(Partial::evidence(incident_), evidence_);
    writeFile(incident_.evidenceRoot / "issued.json", R"({"issued":2})", 0644);
    EXPECT_EQ(journalErrorOf([&] { Partial::evidence(incident_); }), JournalError::Case::invalidProof);
    std::filesystem::remove(incident_.evidenceRoot / "issued.json");
    EXPECT_EQ(journalErrorOf([&] { Partial::evidence(incident_); }), JournalError::Case::unsafeStorage) << "a file missing";
}
