#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/journal/LocalCreateReviewProof.h"
#include "native/SpacesRuntime/journal/SetupNoDispatchInspection.h"
#include "native/SpacesRuntime/journal/LocalUnknownReverseInspection.h"
#include "platform/encoding/Sha256.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/journal/JournalFixtures.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

const char* kCancelledID = "BBBBBBBB-CCCC-4DDD-8EEE-FFFFFFFFFFFF";

RawSpaceObservation observed(Membership membership, std::vector<Space> spaces = desk().spaces, std::set<uint32_t> extraIDs = {}) {
    return rawObservation(std::move(spaces), membership, std::move(extraIDs));
}

Intent unknownMove(BridgeMoveResult result = refusedResult()) {
    Intent intent = preparedIntent(kMoveID, Command::move(window(41), 10, 11), desk());
    intent.phase = IntentPhase::effectUnknown;
    intent.moveQualification = MoveQualificationEvidence{FrameBox{100, 100, 800, 600}, std::nullopt, result, std::nullopt};
    return intent;
}

struct SetupInputs {
    Intent intent = unknownMove();
    RawSpaceObservation observation = afterRefusal();
    Rect frame{101, 99, 800, 600};
    int32_t compatibility = 0;
    Authority authority{7, 3, true};
    std::string source = ledgerOf({unknownMove()}).encode();
    std::optional<ReviewedLegacyBridge> legacy;

    SetupNoDispatchReceipt inspect() const {
        return SetupNoDispatchInspection::inspect(intent, observation, frame, compatibility, authority, source, legacy);
    }
};

TEST(SetupNoDispatchReceiptTest, AMoveRefusedBeforeDispatchGetsItsReceipt) {
    const SetupInputs inputs;
    const auto receipt = inputs.inspect();
    EXPECT_EQ(receipt.proofVersion, 2);
    EXPECT_EQ(receipt.previousPhase, IntentPhase::effectUnknown);
    EXPECT_EQ(receipt.sourceJournalSHA256, platform::Sha256::hex(inputs.source));
    EXPECT_EQ(receipt.sourceFrame, (FrameBox{101, 99, 800, 600}));
    EXPECT_EQ(receipt.missingHistoricalWindows, std::vector<Window>{window(43)});
    EXPECT_EQ(receipt.authority, (Authority{7, 3, true}));
    EXPECT_EQ(inputs.inspect(), receipt);
    const auto json = platform::JsonWriter::write(receipt.toJson());
    EXPECT_EQ(SetupNoDispatchReceipt::fromJson(platform::JsonFields::parse(json)), receipt);
    EXPECT_EQ(platform::JsonFields::parse(json).contains("legacy"), false);
}

TEST(SetupNoDispatchReceiptTest, ResultsAndStatesThatDoNotProveNoDispatch) {
    using Change = std::function<void(SetupInputs&)>;
    auto result = [](const char* key, std::optional<int64_t> value) {
        return [=](SetupInputs& in) {
            auto& r = *in.intent.moveQualification->nativeResult;
            if (value) r[key] = *value; else r.erase(key);
        };
    };
    const ReviewedLegacyBridge legacy{std::string(64, 'a'), std::string(64, 'b')};
    const BridgeMoveResult legacyResult{{"attempted", 0}, {"clean", 1}, {"tagError", 0}, {"moveError", 1000}};
    const std::pair<const char*, Change> cases[] = {
        {"move error 1001", result("moveError", 1001)},
        {"attempted", result("attempted", 1)},
        {"not clean", result("clean", 0)},
        {"token 0", result("token", 0)},
        {"tag observed elsewhere", result("tagObserved", 6)},
        {"bridge version 1", result("bridgeVersion", 1)},
        {"cleanup observed", result("cleanupObserved", 1)},
        {"legacy with a version key", [&](SetupInputs& in) { in.legacy = legacy; }},
        {"legacy with three keys", [&](SetupInputs& in) {
             in.legacy = legacy;
             auto r = legacyResult;
             r.erase("tagError");
             in.intent.moveQualification->nativeResult = r;
         }},
        {"legacy digest in upper case", [&](SetupInputs& in) {
             in.legacy = ReviewedLegacyBridge{std::string(64, 'A'), std::string(64, 'b')};
             in.intent.moveQualification->nativeResult = legacyResult;
         }},
        {"historical window still listed", [](SetupInputs& in) { in.observation.allWindowIDs.insert(43); in.observation.firstWindowIDs.insert(43); }},
        {"moved window elsewhere", [](SetupInputs& in) { in.observation = observed({{window(41), {11}}, {window(42), {11}}}); }},
        {"other window moved", [](SetupInputs& in) { in.observation = observed({{window(41), {10}}, {window(42), {10}}}); }},
        {"frame moved 3 points", [](SetupInputs& in) { in.frame.x = 103; }},
        {"one pass", [](SetupInputs& in) { in.observation.twoCompletePasses = false; }},
        {"compatibility left", [](SetupInputs& in) { in.compatibility = 5; }},
        {"lease invalid", [](SetupInputs& in) { in.authority.leaseValid = false; }},
        {"source of 200,001 bytes", [](SetupInputs& in) { in.source = std::string(200'001, ' '); }},
        {"prepared", [](SetupInputs& in) { in.intent.phase = IntentPhase::prepared; }},
        {"accepted frame", [](SetupInputs& in) { in.intent.moveQualification->acceptedFrame = FrameBox{1, 1, 1, 1}; }},
        {"a create", [](SetupInputs& in) { in.intent.command = Command::create(1); }},
        {"Spaces changed", [](SetupInputs& in) { in.observation = observed({{window(41), {10}}, {window(42), {11}}}, {Space{10, 1, true}, Space{11, 1, false}}); }},
    };
    for (const auto& [what, change] : cases) {
        SetupInputs inputs;
        change(inputs);
        EXPECT_EQ(journalErrorOf([&] { inputs.inspect(); }), JournalError::Case::invalidProof) << what;
    }
    const std::pair<const char*, Change> accepted[] = {
        {"tag observed equals token", result("tagObserved", 5)},
        {"legacy bridge", [&](SetupInputs& in) {
             in.legacy = legacy;
             in.intent.moveQualification->nativeResult = legacyResult;
         }},
        {"source of 200,000 bytes", [](SetupInputs& in) { in.source = std::string(200'000, ' '); }},
        {"new window appeared", [](SetupInputs& in) { in.observation = observed({{window(41), {10}}, {window(42), {11}}, {window(44), {11}}}); }},
    };
    for (const auto& [what, change] : accepted) {
        SetupInputs inputs;
        change(inputs);
        EXPECT_NO_THROW(inputs.inspect()) << what;
    }
}

using SettledRunTest = RunDirectoryTest;

TEST_F(SettledRunTest, ASetupFinishedRunOpensOnlyWithItsExactReceipt) {
    SetupInputs inputs;
    Intent settled = unknownMove();
    settled.phase = IntentPhase::setupNotDispatched;
    settled.setupNoDispatch = inputs.inspect();
    store(ledgerOf({settled}));
    DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_TRUE(journal.reviewedTerminal());

    struct Case {
        const char* what;
        std::function<void(Intent&)> tamper;
    };
    const Case cases[] = {
        {"missing list changed", [](Intent& i) { i.setupNoDispatch->missingHistoricalWindows.clear(); }},
        {"digest changed", [](Intent& i) { i.setupNoDispatch->sourceJournalSHA256 = std::string(64, '0'); }},
        {"proof version 1", [](Intent& i) { i.setupNoDispatch->proofVersion = 1; }},
        {"intent differs from its source", [](Intent& i) { i.authority.generation = 8; }},
        {"source of another run", [](Intent& i) {
             Ledger other = ledgerOf({unknownMove()});
             other.run = platform::Uuid::random();
             i.setupNoDispatch->sourceJournal = other.encode();
             i.setupNoDispatch->sourceJournalSHA256 = platform::Sha256::hex(i.setupNoDispatch->sourceJournal);
         }},
    };
    for (const auto& c : cases) {
        Intent tampered = settled;
        c.tamper(tampered);
        store(ledgerOf({tampered}));
        EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), JournalError::Case::corrupt) << c.what;
    }
}

TEST_F(SettledRunTest, ALocalCreateReviewIsRecomputedOnOpen) {
    Snapshot before = desk();
    Intent cancelled = preparedIntent(kCancelledID, Command::create(1), before);
    cancelled.phase = IntentPhase::cancelled;
    Intent created = preparedIntent(kMoveID, Command::create(1), before);
    std::vector<Space> withNew = before.spaces;
    withNew.insert(withNew.begin() + 1, Space{30, 1, true});
    // Window 43 is shown on every desktop now; window 42 has gone.
    const auto observation = observed({{window(41), {10}}, {window(43), {10, 30}}, {window(44), {30}}}, withNew);
    const auto review = LocalCreateReviewProof::inspect(created.command, before, observation, LocalSpaceAuthority{5, 6});
    EXPECT_EQ(review.space, 30u);
    EXPECT_EQ(review.trackedWindows, 3);
    EXPECT_EQ(review.unboundSurfaces, 1);
    EXPECT_EQ(review.missingWindows, std::vector<Window>{window(42)});
    created.phase = IntentPhase::reviewedRelinquished;
    created.localCreateReview = review;
    store(ledgerOf({cancelled, created}));
    EXPECT_TRUE(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).reviewedTerminal());

    Intent tampered = created;
    tampered.localCreateReview->trackedWindows = 2;
    store(ledgerOf({cancelled, tampered}));
    EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), JournalError::Case::corrupt);

    Intent confirmed = preparedIntent(kBackID, Command::create(1), before);
    confirmed.phase = IntentPhase::confirmed;
    confirmed.after = Snapshot{withNew, before.membership};
    store(ledgerOf({confirmed, created}));
    EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), JournalError::Case::invalidProof);

    // An abandonment without an observation lists every historical window.
    Intent abandoned = preparedIntent(kMoveID, Command::create(1), before);
    abandoned.phase = IntentPhase::reviewedRelinquished;
    abandoned.localCreateAbandonment = LocalCreateAbandonment::inspect(before, std::nullopt, LocalSpaceAuthority{5, 6});
    EXPECT_EQ(abandoned.localCreateAbandonment->changedHistoricalWindows.size(), 3u);
    store(ledgerOf({abandoned}));
    EXPECT_NO_THROW(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()));
}

TEST_F(SettledRunTest, AReviewedUnknownReverseMoveIsRecomputedOnOpen) {
    const Snapshot base = desk();
    const Intent forward = confirmedMove(kMoveID, window(41), 10, 11, base);
    Intent back = preparedIntent(kBackID, Command::move(window(41), 11, 10), movedTo(base, window(41), 11));
    back.reverseOf = uuid(kMoveID);
    back.phase = IntentPhase::effectUnknown;
    const Ledger source = ledgerOf({forward, back});
    const std::string bytes = source.encode();
    const auto observation = observed({{window(41), {11}}, {window(42), {11}}, {window(43), {10}}});
    const auto review = LocalUnknownReverseInspection::inspect(back.id, source.intents, {}, bytes, observation, LocalSpaceAuthority{1, 2});
    EXPECT_EQ(review.freshMoves, (std::vector<FreshLocalRestoreMove>{{window(41), 11, 10}}));
    EXPECT_TRUE(review.skipped.empty());

    Intent relinquished = forward;
    relinquished.relinquished = true;
    Intent reviewed = back;
    reviewed.phase = IntentPhase::reviewedRelinquished;
    reviewed.localReverseReview = review;
    store(ledgerOf({relinquished, reviewed}));
    EXPECT_TRUE(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).reviewedTerminal());

    // A stored review that is not what its own inputs give is refused.
    Intent tampered = reviewed;
    tampered.localReverseReview->skipped[41] = "already-original";
    store(ledgerOf({relinquished, tampered}));
    EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), JournalError::Case::corrupt);

    const auto home = observed({{window(41), {10}}, {window(42), {11}}});
    const auto skipped = LocalUnknownReverseInspection::inspect(back.id, source.intents, {}, bytes, home, LocalSpaceAuthority{1, 2});
    EXPECT_EQ(skipped.skipped, (std::map<uint32_t, std::string>{{41, "already-original"}}));
    const auto relaunched = observed({{window(41, 999), {11}}, {window(42), {11}}});
    EXPECT_EQ(LocalUnknownReverseInspection::inspect(back.id, source.intents, {}, bytes, relaunched, {}).skipped.at(41), "identity-changed");
}

TEST_F(SettledRunTest, ARetiredRecoveryChildIsRecomputedOnOpen) {
    Intent child = preparedIntent(kMoveID, Command::move(window(41), 10, 11), desk());
    child.phase = IntentPhase::effectUnknown;
    child.moveDispatch = MoveDispatchTelemetry{MoveDispatchTelemetry::Stage::armed, std::nullopt};
    const Ledger source = ledgerOf({child});
    const std::string bytes = source.encode();
    LocalRecoveryChildRetirement retirement;
    retirement.selected = child.id;
    retirement.parentRun = uuid(kBackID);
    retirement.parentSelected = uuid(kCancelledID);
    retirement.parentSourceSHA256 = std::string(64, 'c');
    retirement.sourceJournal = bytes;
    retirement.sourceSHA256 = platform::Sha256::hex(bytes);
    retirement.observation = observed({{window(41), {11}}, {window(42), {11}}, {window(43), {10}}});
    retirement.local = LocalSpaceAuthority{9, 0};
    Intent retired = child;
    retired.phase = IntentPhase::reviewedRelinquished;
    retired.localRecoveryRetirement = retirement;
    store(ledgerOf({retired}));
    EXPECT_TRUE(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).reviewedTerminal());

    struct Case {
        const char* what;
        std::function<void(LocalRecoveryChildRetirement&)> tamper;
        JournalError::Case expected;
    };
    const Case cases[] = {
        {"another window moved", [](auto& r) { r.observation = observed({{window(41), {11}}, {window(42), {10}}, {window(43), {10}}}); },
         JournalError::Case::invalidProof},
        {"a window gone", [](auto& r) { r.observation = observed({{window(41), {11}}, {window(42), {11}}}); }, JournalError::Case::invalidProof},
        {"parent digest in upper case", [](auto& r) { r.parentSourceSHA256 = std::string(64, 'C'); }, JournalError::Case::invalidProof},
        {"outcome", [](auto& r) { r.historicalOutcome = "moved"; }, JournalError::Case::corrupt},
        {"digest", [](auto& r) { r.sourceSHA256 = std::string(64, '0'); }, JournalError::Case::corrupt},
    };
    for (const auto& c : cases) {
        Intent tampered = retired;
        c.tamper(*tampered.localRecoveryRetirement);
        store(ledgerOf({tampered}));
        EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), c.expected) << c.what;
    }
}

}  // namespace
