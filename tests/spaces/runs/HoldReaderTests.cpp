#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/retirements/NativeCensusReturnRetirement.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"
#include "platform/encoding/Sha256.h"
#include "tests/spaces/RunFixtures.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Phase = FullscreenNavigationRecord::Phase;
using Nav = FullscreenNavigationJournal;
using Teardown = NativeFullscreenTeardownJournal;

class HoldReaderTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        run_ = NativeSpaceStorage::newRun();
    }
    const std::filesystem::path& run() const { return run_; }

private:
    std::filesystem::path run_;
};

// --- Fullscreen navigation journals ---

TEST_F(HoldReaderTest, ANavigationJournalHoldsWhileARecordIsUnknown) {
    EXPECT_FALSE(Nav::requiresHold(run()));
    writeNavigation(run(), Nav::kNavigationFile, {navigationRecord(Phase::confirmed, 1), navigationRecord(Phase::confirmed, 2)});
    EXPECT_FALSE(Nav::requiresHold(run()));
    writeNavigation(run(), Nav::kReturnFile, {navigationRecord(Phase::unknown)});
    EXPECT_TRUE(Nav::requiresHold(run()));
    std::filesystem::remove(run() / Nav::kReturnFile);
    writeNavigation(run(), Nav::kNavigationFile, {navigationRecord(Phase::confirmed, 1), navigationRecord(Phase::unknown, 2)});
    EXPECT_TRUE(Nav::requiresHold(run()));
}

TEST_F(HoldReaderTest, OpeningANavigationJournalReadsStrictlyAndWritesNothing) {
    EXPECT_EQ(journalErrorOf([&] { Nav(home() / "missing", "desktop-visits.json"); }), JournalError::Case::invalidProof);
    const Nav absent(run(), Nav::kReturnFile);
    EXPECT_EQ(absent.ledger(), (FullscreenNavigationLedger{1, {}}));
    EXPECT_FALSE(absent.expected());
    EXPECT_TRUE(namesIn(run()).empty());

    const auto file = run() / Nav::kNavigationFile;
    const std::string body = platform::JsonWriter::write(FullscreenNavigationLedger{1, {navigationRecord(Phase::confirmed)}}.toJson());
    writeFile(file, body + std::string(Nav::kSizeLimit - body.size(), ' '));
    EXPECT_EQ(Nav(run(), Nav::kNavigationFile).ledger().records.size(), 1u);
    writeFile(file, body + std::string(Nav::kSizeLimit + 1 - body.size(), ' '));
    EXPECT_EQ(journalErrorOf([&] { Nav::requiresHold(run()); }), JournalError::Case::unsafeStorage);

    writeFile(file, body, 0644);
    EXPECT_EQ(journalErrorOf([&] { Nav::requiresHold(run()); }), JournalError::Case::unsafeStorage);
    EXPECT_EQ(journalErrorOf([&] { Nav(run(), Nav::kNavigationFile); }), JournalError::Case::unsafeStorage);
    writeFile(file, body);
    ASSERT_EQ(::link(file.c_str(), (home() / "second-link").c_str()), 0);
    EXPECT_EQ(journalErrorOf([&] { Nav::requiresHold(run()); }), JournalError::Case::unsafeStorage);

    ::chmod(run().c_str(), 0750);
    EXPECT_EQ(journalErrorOf([&] { Nav(run(), Nav::kReturnFile); }), JournalError::Case::unsafeStorage);
}

TEST_F(HoldReaderTest, BrokenNavigationRecordsAreCorrupt) {
    using Edit = std::function<void(std::vector<FullscreenNavigationRecord>&)>;
    const struct {
        const char* what;
        Edit edit;
    } cases[] = {
        {"nine records",
         [](auto& records) {
             for (uint64_t generation = 2; generation <= 9; ++generation) records.push_back(navigationRecord(Phase::confirmed, generation));
         }},
        {"two records of one id", [](auto& records) { records.push_back(records.front()); records.back().generation = 2; }},
        {"one generation and ordinal twice", [](auto& records) { records.push_back(navigationRecord(Phase::confirmed)); }},
        {"ordinal 4", [](auto& records) { records.front().adaptationOrdinal = 4; }},
        {"captured is not the virtual display", [](auto& records) { records.front().captured = kPhysical; }},
        {"the source Space listed twice", [](auto& records) { records.front().before.spaces.push_back(Space{12, kVirtual, false}); }},
        {"the source Space ordinary", [](auto& records) { records.front().before.spaces[1].ordinary = true; }},
        {"an origin while the display is not the physical one",
         [](auto& records) {
             records.front().adaptationOrigin =
                 FullscreenAdaptationOrigin{platform::Uuid::random(), kVirtual, 1, 0, 0, sourceSnapshot(kVirtual)};
         }},
    };
    for (const auto& c : cases) {
        std::vector<FullscreenNavigationRecord> records = {navigationRecord(Phase::confirmed)};
        c.edit(records);
        writeNavigation(run(), Nav::kNavigationFile, records);
        EXPECT_EQ(journalErrorOf([&] { Nav::requiresHold(run()); }), JournalError::Case::corrupt) << c.what;
    }

    std::filesystem::remove(run() / Nav::kNavigationFile);
    // A record made from an interrupted adaptation carries a valid origin.
    FullscreenNavigationRecord returned = navigationRecord(Phase::confirmed);
    returned.display = kPhysical;
    returned.before = sourceSnapshot(kPhysical);
    returned.adaptationOrigin = FullscreenAdaptationOrigin{platform::Uuid::random(), kVirtual, 1, 0, 0, sourceSnapshot(kVirtual)};
    writeNavigation(run(), Nav::kReturnFile, {returned});
    EXPECT_FALSE(Nav::requiresHold(run()));
    returned.adaptationOrigin->original = sourceSnapshot(kPhysical);
    writeNavigation(run(), Nav::kReturnFile, {returned});
    EXPECT_EQ(journalErrorOf([&] { Nav::requiresHold(run()); }), JournalError::Case::invalidProof);

    platform::JsonFields::OrderedJson record = navigationRecord(Phase::confirmed).toJson();
    record["note"] = "ignored";
    writeJson(run() / Nav::kReturnFile, platform::JsonFields::OrderedJson{{"format", 1}, {"records", {record}}});
    EXPECT_FALSE(Nav::requiresHold(run()));
    record["phase"] = "Unknown";
    writeJson(run() / Nav::kReturnFile, platform::JsonFields::OrderedJson{{"format", 1}, {"records", {record}}});
    EXPECT_EQ(journalErrorOf([&] { Nav::requiresHold(run()); }), JournalError::Case::corrupt);
}

// --- The display-teardown journal ---

NativeFullscreenTeardownLedger confirmedRelease() {
    NativeFullscreenTeardownLedger ledger =
        teardownLedger({TeardownOutcome::confirmed, TeardownOutcome::confirmed, TeardownOutcome::confirmed}, true, false);
    const auto source = fullscreenSource();
    ledger.binding.navigation = NativeFullscreenCleanupNavigation{source.space, source.window.pid, source.window.processEpoch, true};
    return ledger;
}

TEST_F(HoldReaderTest, ATeardownHoldsUntilItEndsVerified) {
    using O = TeardownOutcome;
    const std::vector<O> all = {O::confirmed, O::confirmed, O::confirmed};
    const struct {
        const char* what;
        NativeFullscreenTeardownLedger ledger;
        bool holds;
    } cases[] = {
        {"verified, not held, all confirmed", teardownLedger(all, false, true), false},
        {"held", teardownLedger(all, true, false), true},
        {"not verified", teardownLedger(all, false, false), true},
        {"two confirmed stages, neither held nor verified", teardownLedger({O::confirmed, O::confirmed}, false, false), true},
        {"release unknown", teardownLedger({O::confirmed, O::confirmed, O::unknown}, true, false), true},
    };
    EXPECT_FALSE(Teardown::requiresHold(run()));
    for (const auto& c : cases) {
        writeTeardown(run(), c.ledger);
        EXPECT_EQ(Teardown::requiresHold(run()), c.holds) << c.what;
    }
    writeFile(run() / Teardown::kFileName, "{\"format\":1");
    EXPECT_EQ(journalErrorOf([&] { Teardown::requiresHold(run()); }), JournalError::Case::corrupt);
}

TEST_F(HoldReaderTest, TeardownDecodingAppliesEveryRule) {
    using O = TeardownOutcome;
    using Edit = std::function<void(NativeFullscreenTeardownLedger&)>;
    const struct {
        const char* what;
        Edit edit;
        JournalError::Case expected;
    } cases[] = {
        {"virtual equals physical", [](auto& l) { l.binding.virtualDisplay = kPhysical; }, JournalError::Case::invalidProof},
        {"639 points wide", [](auto& l) { l.binding.mode.width = 639; l.binding.viewport.width = 639; l.binding.frame.width = 639; },
         JournalError::Case::invalidProof},
        {"a side over 3,840",
         [](auto& l) {
             l.binding.mode = NativeFullscreenOriginalMode{3841, 1080, 3841, 2160, 7};
             l.binding.viewport.width = 3841;
         },
         JournalError::Case::invalidProof},
        {"a viewport not of the mode's size", [](auto& l) { l.binding.viewport.height = 1079; l.binding.frame.height = 1000; },
         JournalError::Case::invalidProof},
        {"a frame outside the viewport", [](auto& l) { l.binding.frame.x = 1; }, JournalError::Case::invalidProof},
        {"an upper-case source digest", [](auto& l) { l.binding.sourceSHA256 = std::string(64, 'A'); }, JournalError::Case::invalidProof},
        {"a preimage that is an array", [](auto& l) { l.binding.ownedPreimage = "[]"; }, JournalError::Case::invalidProof},
        {"format 2", [](auto& l) { l.format = 2; }, JournalError::Case::corrupt},
        {"a first stage split", [](auto& l) { l.entries.front().stage = TeardownStage::split; }, JournalError::Case::corrupt},
        {"an unknown stage before the last", [](auto& l) { l.entries.front().outcome = O::unknown; l.entries.front().postimage.reset(); },
         JournalError::Case::corrupt},
        {"a confirmed stage without postimage", [](auto& l) { l.entries.front().postimage.reset(); }, JournalError::Case::corrupt},
        {"an empty postimage", [](auto& l) { l.entries.front().postimage = ""; }, JournalError::Case::corrupt},
        {"a postimage of 4,097 bytes", [](auto& l) { l.entries.front().postimage = "{\"a\":\"" + std::string(4089, 'x') + "\"}"; },
         JournalError::Case::corrupt},
        {"an unknown stage with a postimage", [](auto& l) { l.entries.back().postimage = "{}"; }, JournalError::Case::corrupt},
        {"verified and held", [](auto& l) { l.verified = true; }, JournalError::Case::corrupt},
        {"a reader floor without a final verification", [](auto& l) { l.minimumReader = 106; }, JournalError::Case::corrupt},
        {"a display-only navigation on the source's own Space",
         [](auto& l) {
             l.binding.navigation = NativeFullscreenCleanupNavigation{12, 800, 1'700'000'000'000'000ULL, true};
             l.displayOnlyNavigation = NativeFullscreenCleanupNavigation{12, 800, 1'700'000'000'000'000ULL, false};
             l.minimumReader = 108;
         },
         JournalError::Case::corrupt},
    };
    for (const auto& c : cases) {
        NativeFullscreenTeardownLedger ledger = teardownLedger({O::confirmed, O::unknown}, true, false);
        c.edit(ledger);
        EXPECT_EQ(journalErrorOf([&] { Teardown::decode(platform::JsonWriter::write(ledger.toJson())); }), c.expected) << c.what;
    }
    platform::JsonFields::OrderedJson four = teardownLedger({O::confirmed, O::confirmed, O::confirmed}, true, false).toJson();
    four["entries"].push_back(four["entries"][2]);
    EXPECT_EQ(journalErrorOf([&] { Teardown::decode(platform::JsonWriter::write(four)); }), JournalError::Case::corrupt);

    // A final verification is kept only as the exact frame or a top-inset change.
    NativeFullscreenTeardownLedger verified = teardownLedger({O::confirmed, O::confirmed, O::confirmed}, false, true);
    verified.minimumReader = 106;
    verified.finalVerification = NativeFullscreenFinalVerification{true, true, FrameBox{0, 0, 1920, 1080}, FrameBox{0, 0, 1920, 1080}};
    EXPECT_NO_THROW(Teardown::decode(platform::JsonWriter::write(verified.toJson())));
    verified.finalVerification = NativeFullscreenFinalVerification{false, true, FrameBox{0, 24, 1920, 1056}, FrameBox{0, 0, 1920, 1080}};
    EXPECT_NO_THROW(Teardown::decode(platform::JsonWriter::write(verified.toJson())));
    verified.finalVerification->observedFrame.x = 0.5;
    EXPECT_EQ(journalErrorOf([&] { Teardown::decode(platform::JsonWriter::write(verified.toJson())); }), JournalError::Case::corrupt);

    const std::string bytes = writeTeardown(run(), teardownLedger({O::unknown}, true, false));
    writeFile(run() / Teardown::kFileName, bytes + std::string(Teardown::kSizeLimit - bytes.size(), ' '));
    EXPECT_TRUE(Teardown::requiresHold(run()));
    writeFile(run() / Teardown::kFileName, bytes + std::string(Teardown::kSizeLimit + 1 - bytes.size(), ' '));
    EXPECT_EQ(journalErrorOf([&] { Teardown::requiresHold(run()); }), JournalError::Case::unsafeStorage);
    EXPECT_EQ(journalErrorOf([&] { Teardown::decode(bytes + std::string(Teardown::kSizeLimit + 1 - bytes.size(), ' ')); }),
              JournalError::Case::bound);
}

NativeFullscreenReleaseRetirement releaseRetirement(const std::string& journal, const NativeFullscreenTeardownBinding& binding) {
    NativeFullscreenReleaseRetirement receipt;
    receipt.originalJournalSHA256 = platform::Sha256::hex(journal);
    receipt.binding = binding;
    receipt.disposition = "reviewedRelinquished";
    receipt.historicalReleaseOutcome = "unknown";
    receipt.sourceDisposition = "absent";
    receipt.reviewerOSBuild = binding.osBuild;
    receipt.reviewerSourceSHA256 = std::string(64, 'c');
    for (const double uptime : {1.0, 1.1, 6.1}) {
        receipt.reads.push_back({uptime, kPhysical, {kPhysical}, 0, 10, binding.viewport, binding.mode, true, true, 42, std::string(64, 'd')});
    }
    return receipt;
}

NativeFullscreenAliveReview aliveReview(const std::filesystem::path& run, const std::string& journal,
                                        const NativeFullscreenTeardownBinding& binding) {
    NativeFullscreenAliveReview review;
    review.originalJournalSHA256 = platform::Sha256::hex(journal);
    review.binding = binding;
    review.disposition = "final-observed-no-selection";
    review.reviewerOSBuild = binding.osBuild;
    review.reviewerSourceSHA256 = std::string(64, 'c');
    review.forwardSHA256 = platform::Sha256::hex(readAll(run / Nav::kNavigationFile));
    review.effectsSHA256 = platform::Sha256::hex(readAll(run / DurableJournal::kFileName));
    const NativeMirrorRouteObservation topology{sourceSnapshot(kPhysical).spaces, {kPhysical}, {{kPhysical, 0}}, {{kPhysical, 12}}};
    for (const double uptime : {1.0, 2.0, 3.0}) {
        review.reads.push_back(
            {uptime, binding.source, binding.frame, binding.viewport, binding.mode, topology, binding.source.window.pid, binding.source.window.processEpoch});
    }
    return review;
}

TEST_F(HoldReaderTest, AValidReleaseRetirementEndsTheHoldAndAnInvalidOneThrows) {
    const auto ledger = teardownLedger({TeardownOutcome::confirmed, TeardownOutcome::confirmed, TeardownOutcome::unknown}, true, false);
    const std::string journal = writeTeardown(run(), ledger);
    const auto receiptFile = run() / Teardown::kReleaseRetirementName;
    auto receipt = releaseRetirement(journal, ledger.binding);
    writeJson(receiptFile, receipt.toJson());
    EXPECT_FALSE(Teardown::requiresHold(run()));

    const struct {
        const char* what;
        std::function<void(NativeFullscreenReleaseRetirement&)> edit;
    } cases[] = {
        {"reads 5.000001 s apart", [](auto& r) { r.reads[2].sampledAtUptime = 6.100001; }},
        {"equal stamps", [](auto& r) { r.reads[1].sampledAtUptime = 1.0; }},
        {"another current Space", [](auto& r) { r.reads[2].currentSpace = 11; }},
        {"a second online display", [](auto& r) { r.reads[0].online.push_back(kVirtual); }},
        {"a census of 8,193 windows", [](auto& r) { r.reads[0].censusCount = 8193; }},
        {"the running host's build", [](auto& r) { r.reviewerOSBuild = "25A1"; }},
        {"another journal pin", [](auto& r) { r.originalJournalSHA256 = std::string(64, 'e'); }},
    };
    for (const auto& c : cases) {
        auto broken = receipt;
        c.edit(broken);
        writeJson(receiptFile, broken.toJson());
        EXPECT_EQ(journalErrorOf([&] { Teardown::requiresHold(run()); }), JournalError::Case::invalidProof) << c.what;
    }
    // One byte more in the journal, its content unchanged, is another journal.
    writeJson(receiptFile, receipt.toJson());
    writeFile(run() / Teardown::kFileName, journal + " ");
    EXPECT_EQ(journalErrorOf([&] { Teardown::requiresHold(run()); }), JournalError::Case::invalidProof);
}

TEST_F(HoldReaderTest, AValidAliveReviewEndsTheHoldUnlessTheReleaseReceiptIsInvalid) {
    const auto ledger = confirmedRelease();
    const std::string journal = writeTeardown(run(), ledger);
    FullscreenNavigationRecord forward = navigationRecord(Phase::confirmed);
    writeNavigation(run(), Nav::kNavigationFile, {forward});
    writeFile(run() / DurableJournal::kFileName, ledgerOf({}).encode());
    EXPECT_TRUE(Teardown::requiresHold(run()));
    const auto review = aliveReview(run(), journal, ledger.binding);
    writeJson(run() / Teardown::kAliveReviewName, review.toJson());
    EXPECT_FALSE(Teardown::requiresHold(run()));

    // A return journal written after a no-selection review makes it invalid.
    FullscreenNavigationRecord back = navigationRecord(Phase::confirmed);
    back.display = kPhysical;
    back.before = sourceSnapshot(kPhysical);
    writeNavigation(run(), Nav::kReturnFile, {back});
    EXPECT_EQ(journalErrorOf([&] { Teardown::requiresHold(run()); }), JournalError::Case::invalidProof);
    std::filesystem::remove(run() / Nav::kReturnFile);
    EXPECT_FALSE(Teardown::requiresHold(run()));

    // The release receipt is judged first, whatever the alive review says.
    writeJson(run() / Teardown::kReleaseRetirementName, releaseRetirement(journal, ledger.binding).toJson());
    EXPECT_EQ(journalErrorOf([&] { Teardown::requiresHold(run()); }), JournalError::Case::invalidProof);
}

TEST_F(HoldReaderTest, PinnedTeardownChecksNameTheJournalAndItsState) {
    using O = TeardownOutcome;
    const std::string unknownRelease = writeTeardown(run(), teardownLedger({O::confirmed, O::confirmed, O::unknown}, true, false));
    EXPECT_NO_THROW(Teardown::requireRetirableOriginal(run(), platform::Sha256::hex(unknownRelease)));
    for (const std::string& pin : {platform::Sha256::hex(unknownRelease).substr(1), std::string(64, 'A'), std::string(64, 'a')}) {
        EXPECT_EQ(journalErrorOf([&] { Teardown::requireRetirableOriginal(run(), pin); }), JournalError::Case::invalidProof) << pin;
    }
    EXPECT_EQ(journalErrorOf([&] { Teardown::requireConfirmedReleasedOriginal(run(), platform::Sha256::hex(unknownRelease)); }),
              JournalError::Case::invalidProof);

    const std::string released = writeTeardown(run(), confirmedRelease());
    EXPECT_NO_THROW(Teardown::requireConfirmedReleasedOriginal(run(), platform::Sha256::hex(released)));
    EXPECT_EQ(journalErrorOf([&] { Teardown::requireRetirableOriginal(run(), platform::Sha256::hex(released)); }),
              JournalError::Case::invalidProof);
    std::filesystem::remove(run() / Teardown::kFileName);
    EXPECT_EQ(journalErrorOf([&] { Teardown::requireRetirableOriginal(run(), platform::Sha256::hex(released)); }),
              JournalError::Case::invalidProof);
}

TEST_F(HoldReaderTest, NoPendingTeardownUnderTheRoot) {
    EXPECT_NO_THROW(RunHolds::requireNoPendingTeardown());
    writeFile(root() / ".effect-lock", "");
    EXPECT_NO_THROW(RunHolds::requireNoPendingTeardown());
    writeTeardown(run(), teardownLedger({TeardownOutcome::unknown}, true, false));
    EXPECT_EQ(journalErrorOf([] { RunHolds::requireNoPendingTeardown(); }), JournalError::Case::recoveryOnly);
    std::filesystem::remove(run() / Teardown::kFileName);
    ::chmod(run().c_str(), 0740);
    EXPECT_EQ(journalErrorOf([] { RunHolds::requireNoPendingTeardown(); }), JournalError::Case::unsafeStorage);
    ::chmod(run().c_str(), 0700);
    writeFile(root() / "notes.txt", "");
    EXPECT_EQ(journalErrorOf([] { RunHolds::requireNoPendingTeardown(); }), JournalError::Case::unsafeStorage);

    std::filesystem::remove_all(root());
    EXPECT_NO_THROW(RunHolds::requireNoPendingTeardown());
    std::filesystem::create_directory_symlink(home(), root());
    EXPECT_EQ(journalErrorOf([] { RunHolds::requireNoPendingTeardown(); }), JournalError::Case::unsafeStorage);
}

// --- The desktop-visit journals ---

TEST_F(HoldReaderTest, AVisitJournalHoldsOnAnUnknownVisitOrAnUnfinishedRestore) {
    using V = DesktopVisitRecord::Phase;
    const platform::Uuid restore = platform::Uuid::random();
    const struct {
        const char* what;
        const char* name;
        DesktopVisitLedger ledger;
        bool forward;
        bool navigation;
    } cases[] = {
        {"confirmed visits", DesktopVisitJournal::kVisits, visitLedger({visit(V::confirmed), visit(V::confirmed)}), false, false},
        {"an unknown visit", DesktopVisitJournal::kRestoreVisits, visitLedger({visit(V::confirmed), visit(V::unknown)}), true, true},
        {"a restore under way", DesktopVisitJournal::kSingletonVisits, visitLedger({}, {{restore, false}}), true, false},
        {"a finished restore", DesktopVisitJournal::kCorrectionVisits, visitLedger({}, {{restore, true}}), false, false},
        {"a census that visited", DesktopVisitJournal::kCensusVisits, visitLedger({visit(V::confirmed)}), false, false},
        {"a census without visits", DesktopVisitJournal::kCensusVisits, visitLedger({}), true, true},
    };
    EXPECT_FALSE(RunHolds::visitJournalsHold(run()));
    for (const auto& c : cases) {
        writeJson(run() / c.name, c.ledger.toJson());
        EXPECT_EQ(RunHolds::visitJournalHolds(run(), c.name, VisitHoldScope::navigationAndRestores), c.forward) << c.what;
        EXPECT_EQ(RunHolds::visitNavigationHolds(run(), c.name), c.navigation) << c.what;
        const bool correction = std::string(c.name) == DesktopVisitJournal::kCorrectionVisits;
        if (!correction) {
            EXPECT_EQ(RunHolds::visitJournalsHold(run()), c.forward) << c.what;
        }
        std::filesystem::remove(run() / c.name);
    }
    EXPECT_EQ(journalErrorOf([&] { RunHolds::visitNavigationHolds(run(), "intents.json"); }), JournalError::Case::invalidProof);
    writeJson(run() / DesktopVisitJournal::kVisits, visitLedger({}).toJson(), 0644);
    EXPECT_EQ(journalErrorOf([&] { RunHolds::visitJournalsHold(run()); }), JournalError::Case::unsafeStorage);
}

// A journal that does not decode is the journal's own `corrupt` for every
// reader of the run, never the JSON reader's error.
TEST_F(HoldReaderTest, AMalformedVisitJournalIsCorruptForEveryReaderOfTheRun) {
    writeFile(run() / DesktopVisitJournal::kRestoreVisits, "{\"format\":1}");
    EXPECT_EQ(journalErrorOf([&] { RunHolds::visitJournalsHold(run()); }), JournalError::Case::corrupt);
    EXPECT_EQ(journalErrorOf([&] { NativeSpaceStorage::recoverableRuns(); }), JournalError::Case::corrupt);
    SpaceWriterLock lock;
    EXPECT_EQ(journalErrorOf([&] { lock.acquire(std::nullopt, false); }), JournalError::Case::corrupt);
    EXPECT_FALSE(lock.held());
}

// The stored preimage is parsed outside the ledger's decoding; malformed JSON
// there is still the journal's `corrupt` for every reader of the run.
TEST_F(HoldReaderTest, AStoredPreimageThatIsNotJsonIsCorruptForEveryReaderOfTheRun) {
    {
        DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
        journal.beginOwnedDisplay(ownedBinding());
        journal.armOwnedDisplay(ownedBinding().id);
        journal.observeOwnedDisplay(ownedBinding().id, 9, kSurfaceUUID, preimage(1, 9));
    }
    auto json = platform::JsonFields::parse(readAll(run() / DurableJournal::kFileName));
    json["ownedDisplay"]["ownedPreimage"] = platform::JsonFields::base64("{\"states\"");
    writeFile(run() / DurableJournal::kFileName, json.dump());
    EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }),
              JournalError::Case::corrupt);
    EXPECT_EQ(journalErrorOf([&] { NativeSpaceStorage::recoverableRuns(); }), JournalError::Case::corrupt);
    SpaceWriterLock lock;
    EXPECT_EQ(journalErrorOf([&] { lock.acquire(std::nullopt, false); }), JournalError::Case::corrupt);
}

// A journal's own retirement is asked before its file is read: a receipt that
// cannot be judged holds the run even where the journal is gone.
TEST_F(HoldReaderTest, AVisitJournalsRetirementIsAskedBeforeItsFile) {
    const struct {
        const char* journal;
        const char* receipt;
    } cases[] = {
        {DesktopVisitJournal::kSingletonVisits, NativeDesktopVisitReview::kReviewReceipt},
        {DesktopVisitJournal::kCensusVisits, NativeCensusReturnRetirement::kReceiptName},
    };
    for (const auto& c : cases) {
        writeFile(run() / c.receipt, "{}");
        EXPECT_ANY_THROW(RunHolds::visitJournalHolds(run(), c.journal, VisitHoldScope::navigationAndRestores)) << c.journal;
        std::filesystem::remove(run() / c.receipt);
        EXPECT_FALSE(RunHolds::visitJournalHolds(run(), c.journal, VisitHoldScope::navigationAndRestores)) << c.journal;
    }
}

// Receipts of reviews this build cannot judge keep the run held: they are
// read and refused, never taken as "not held".
TEST_F(HoldReaderTest, VisitHoldReceiptsThatCannotBeJudgedKeepTheRunHeld) {
    writeJson(run() / DesktopVisitJournal::kVisits, visitLedger({}).toJson());
    const struct {
        const char* what;
        const char* file;
        JournalError::Case expected;
    } cases[] = {
        {"correction journal without its review", NativePartialFrameRestoreReview::kCorrectionJournal, JournalError::Case::invalidProof},
    };
    for (const auto& c : cases) {
        writeFile(run() / c.file, "{}");
        EXPECT_EQ(journalErrorOf([&] { RunHolds::visitJournalsHold(run()); }), c.expected) << c.what;
        std::filesystem::remove(run() / c.file);
    }
    EXPECT_FALSE(RunHolds::visitJournalsHold(run()));
    // A receipt of a built reader that does not decode holds the run as well.
    for (const char* receipt : {NativeClosedFrameReview::kReceiptName, NativePartialFrameRestoreReview::kReceiptName}) {
        writeFile(run() / receipt, "{}");
        EXPECT_THROW(RunHolds::visitJournalsHold(run()), platform::DecodingError) << receipt;
        std::filesystem::remove(run() / receipt);
    }

    writeJson(run() / DesktopVisitJournal::kSingletonVisits, visitLedger({}).toJson());
    writeFile(run() / NativeDesktopVisitReview::kReviewReceipt, "{}");
    EXPECT_THROW(RunHolds::visitJournalsHold(run()), platform::DecodingError);
    std::filesystem::remove(run() / NativeDesktopVisitReview::kReviewReceipt);
    // A dangling link in place of the review receipt counts as absent.
    std::filesystem::create_symlink(home() / "nowhere", run() / NativeDesktopVisitReview::kReviewReceipt);
    EXPECT_FALSE(RunHolds::visitJournalsHold(run()));

    // Retirement receipts that are read are judged, never taken as absent.
    writeFile(run() / NativeCensusReturnRetirement::kReceiptName, "{}");
    EXPECT_THROW(RunHolds::visitJournalsHold(run()), platform::DecodingError);
    std::filesystem::remove(run() / NativeCensusReturnRetirement::kReceiptName);
    writeFile(run() / NativeOwnerArrangementRetirement::kReceiptName, "{}");
    EXPECT_THROW(RunHolds::visitJournalsHold(run()), platform::DecodingError);
}

}  // namespace
