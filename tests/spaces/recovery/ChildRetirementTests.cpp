#include <gtest/gtest.h>

#include "native/SpacesRuntime/journal/LocalRecoveryChildRetirementInspection.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "tests/spaces/recovery/RecoveryFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;
using Stage = MoveDispatchTelemetry::Stage;

const BridgeMoveResult kRefused{{"attempted", 0}, {"clean", 1}, {"moveError", 1000}, {"token", 5}, {"bridgeVersion", 2}};

class ChildRetirementTest : public ReviewedRunTest {
protected:
    DurableJournal reopen(const RecoveryChild& made) const {
        return DurableJournal(made.directory, JournalOpening::existingOnly, RunRetirementReceipts::check());
    }
    std::string bytesOf(const RecoveryChild& made) const { return readAll(made.directory / DurableJournal::kFileName); }
    CompatLease targetLease() const { return CompatLease{move.to, 9}; }
};

TEST_F(ChildRetirementTest, AChildStoppedAtAnyDispatchStageIsRetiredAndReopensValid) {
    struct Stopped {
        const char* what;
        std::vector<Stage> stages;
        BridgeMoveResult result;
        bool lease;
    };
    const Stopped cases[] = {
        {"crashed before any telemetry", {}, {}, false},
        {"stopped before arming", {Stage::notEntered}, {}, false},
        {"armed, never returned", {Stage::notEntered, Stage::armed}, {}, false},
        {"killed mid-dispatch, lease still recorded", {Stage::notEntered, Stage::armed}, {}, true},
        {"refused by the bridge", {Stage::notEntered, Stage::armed, Stage::returned}, kRefused, false},
    };
    for (const auto& c : cases) {
        const RecoveryChild made = child(c.stages, c.result, c.lease ? std::optional(targetLease()) : std::nullopt);
        EXPECT_TRUE(RunHolds::owesRecovery(made.directory)) << c.what;
        const std::string source = bytesOf(made);

        retire(made);
        const auto journal = reopen(made);
        EXPECT_TRUE(journal.reviewedTerminal()) << c.what;
        const Intent retired = journal.intents().front();
        ASSERT_TRUE(retired.localRecoveryRetirement) << c.what;
        const auto& record = *retired.localRecoveryRetirement;
        EXPECT_EQ(retired.phase, IntentPhase::reviewedRelinquished) << c.what;
        EXPECT_EQ(record.sourceJournal, source) << c.what;
        EXPECT_EQ(record.sourceSHA256, made.pin) << c.what;
        EXPECT_EQ(record.historicalOutcome, "unknown") << c.what;
        EXPECT_EQ(record.parentSourceSHA256, reviewPin) << c.what;
        EXPECT_FALSE(retired.compatLease.has_value()) << c.what << ": the cleared lease no longer holds the child";
        EXPECT_EQ(Ledger::decode(record.sourceJournal).intents.front().compatLease.has_value(), c.lease)
            << c.what << ": the record keeps what was retired";
        EXPECT_FALSE(RunHolds::owesRecovery(made.directory)) << c.what;
    }
}

TEST_F(ChildRetirementTest, RefusalsChangeNoByte) {
    const RecoveryChild made = child({Stage::notEntered, Stage::armed}, {}, targetLease());
    const std::string bytes = bytesOf(made);
    std::string upper = reviewPin;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    struct Refusal {
        const char* what;
        std::function<void(DurableJournal&)> act;
        Case expected;
    };
    const auto valid = [] { return true; };
    const Refusal cases[] = {
        {"the lease's Space still tagged",
         [&](DurableJournal& j) {
             j.retireRecoveryChild(made.intent, reviewedRun(), selected, reviewPin, observe(), kLocal, 7, valid);
         },
         Case::unresolved},
        {"no longer valid",
         [&](DurableJournal& j) {
             j.retireRecoveryChild(made.intent, reviewedRun(), selected, reviewPin, observe(), kLocal, 0, [] { return false; });
         },
         Case::unresolved},
        {"a parent pin in upper case",
         [&](DurableJournal& j) {
             j.retireRecoveryChild(made.intent, reviewedRun(), selected, upper, observe(), kLocal, 0, valid);
         },
         Case::invalidProof},
        {"another intent",
         [&](DurableJournal& j) {
             j.retireRecoveryChild(platform::Uuid::random(), reviewedRun(), selected, reviewPin, observe(), kLocal, 0, valid);
         },
         Case::invalidProof},
    };
    for (const auto& c : cases) {
        auto journal = reopen(made);
        EXPECT_EQ(journalErrorOf([&] { c.act(journal); }), c.expected) << c.what;
        EXPECT_EQ(bytesOf(made), bytes) << c.what;
    }

    placeInSim(scenario.second, scenario.d2);
    auto journal = reopen(made);
    EXPECT_EQ(journalErrorOf([&] {
                  journal.retireRecoveryChild(made.intent, reviewedRun(), selected, reviewPin, observe(), kLocal, 0, valid);
              }),
              Case::invalidProof)
        << "another window of the child's snapshot moved";
    EXPECT_EQ(bytesOf(made), bytes);
}

TEST_F(ChildRetirementTest, TheInspectionIsPureAndLeavesTheMovedWindowWhereverItIs) {
    const RecoveryChild made = child({Stage::notEntered, Stage::armed});
    const Ledger ledger = Ledger::decode(bytesOf(made));
    const auto inspect = [&](const RawSpaceObservation& observation) {
        return LocalRecoveryChildRetirementInspection::inspect(made.intent, ledger.intents, ledger.frameIntents(), bytesOf(made),
                                                               reviewedRun(), selected, reviewPin, observation, kLocal);
    };
    placeInSim(scenario.first, {scenario.d1, scenario.d3});
    const auto observation = observe();
    EXPECT_EQ(inspect(observation), inspect(observation));

    change(
        [&](sim::SimState& state) { std::erase_if(state.windows, [&](const auto& w) { return w.number == scenario.first; }); });
    EXPECT_EQ(journalErrorOf([&] { inspect(observe()); }), Case::invalidProof) << "the moved window is gone";
    std::vector<Intent> two = ledger.intents;
    two.push_back(ledger.intents.front());
    two.back().id = platform::Uuid::random();
    EXPECT_EQ(journalErrorOf([&] {
                  LocalRecoveryChildRetirementInspection::inspect(made.intent, two, {}, bytesOf(made), reviewedRun(), selected,
                                                                  reviewPin, observation, kLocal);
              }),
              Case::invalidProof)
        << "a second intent";
    EXPECT_EQ(journalErrorOf([&] {
                  LocalRecoveryChildRetirementInspection::inspect(made.intent, ledger.intents, {}, std::string(200'001, ' '),
                                                                  reviewedRun(), selected, reviewPin, observation, kLocal);
              }),
              Case::invalidProof)
        << "a source over 200,000 bytes";
}

TEST_F(ChildRetirementTest, AStoredRetirementThatKeptItsLeaseIsRefusedOnOpen) {
    const RecoveryChild made = child({Stage::notEntered, Stage::armed}, {}, targetLease());
    retire(made);
    Ledger stored = Ledger::decode(bytesOf(made));
    stored.intents.front().compatLease = targetLease();
    writeFile(made.directory / DurableJournal::kFileName, stored.encode());
    EXPECT_EQ(journalErrorOf([&] { reopen(made); }), Case::corrupt);
}

}  // namespace
