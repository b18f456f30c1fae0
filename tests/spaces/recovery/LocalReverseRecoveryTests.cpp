#include <gtest/gtest.h>

#include "native/SpacesRuntime/recovery/LocalRecoveryProgress.h"
#include "native/SpacesRuntime/recovery/LocalReverseRecovery.h"
#include "tests/spaces/recovery/RecoveryFixtures.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

using Stage = MoveDispatchTelemetry::Stage;

class LocalReverseRecoveryTest : public HeldRunTest {
protected:
    static std::optional<LocalSpaceAuthority> operatorAuthority() { return LocalSpaceAuthority{1, 1}; }

    LocalReverseRecoveryResult recover(const std::string& pin) {
        return runTask(LocalReverseRecovery::run(heldRun, selected, pin, &operatorAuthority));
    }
    LocalRecoveryChildRequest request(const std::filesystem::path& child, const std::string& childPin) const {
        const DurableJournal journal(child, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
        return {heldRun, selected, currentPin(), *platform::Uuid::parse(child.filename().string()), journal.intents().front().id,
                childPin};
    }
    static Intent onlyIntent(const std::filesystem::path& child) {
        const DurableJournal journal(child, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
        EXPECT_EQ(journal.intents().size(), 1u);
        return journal.intents().front();
    }
    void tagTarget(int32_t tag) {
        change([&](sim::SimState& state) { state.setSpaceCompatID(scenario.d1, tag); });
    }
    static std::vector<Intent> intentsOf(const std::filesystem::path& child) {
        const DurableJournal journal(child, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
        return journal.intents();
    }
    // The progress ledger's one entry, as stored.
    nlohmann::json ledgerEntry() const {
        const auto ledger = nlohmann::json::parse(readAll(held / LocalRecoveryProgress::kFileName));
        EXPECT_EQ(ledger["entries"].size(), 1u);
        return ledger["entries"][0];
    }
    template <typename Error>
    static typename Error::Case caseOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const Error& error) {
            return error.value();
        }
        ADD_FAILURE() << "nothing thrown";
        return {};
    }
};

TEST_F(LocalReverseRecoveryTest, RestoresTheWindowInOneChildAndReportsItCompletedAfterwards) {
    const auto result = recover(heldPin);
    EXPECT_EQ(result.restored, std::vector<uint32_t>{scenario.first});
    EXPECT_TRUE(result.skipped.empty());
    ASSERT_EQ(result.newRuns.size(), 1u);
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d1});
    const auto children = childRuns();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children.front().filename().string(), result.newRuns.front().string());
    EXPECT_TRUE(std::filesystem::exists(children.front() / "desktop-visits.json"));
    const Intent child = onlyIntent(children.front());
    EXPECT_EQ(child.phase, IntentPhase::confirmed);
    EXPECT_EQ(child.relinquished, true);
    EXPECT_FALSE(child.compatLease);
    ASSERT_TRUE(child.moveDispatch);
    EXPECT_EQ(child.moveDispatch->stage, Stage::returned);

    // The pin was of the journal before its review: it no longer holds.
    EXPECT_EQ(caseOf<JournalError>([&] { recover(heldPin); }), JournalError::Case::invalidProof);
    const auto again = recover(currentPin());
    EXPECT_TRUE(again.restored.empty());
    EXPECT_TRUE(again.newRuns.empty());
    EXPECT_EQ(again.skipped, std::vector<uint32_t>{scenario.first});
    EXPECT_EQ(again.skipReasons, (std::map<std::string, std::string>{{std::to_string(scenario.first), "completed-child"}}));
    EXPECT_EQ(childRuns().size(), 1u);
}

TEST_F(LocalReverseRecoveryTest, AWindowNoLongerWhereTheReviewSawItIsSkippedForGood) {
    struct Case {
        const char* name;
        nlohmann::json change;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"back home", {{"command", "moveWindowToSpace"}, {"window", scenario.first}, {"space", scenario.d1}}, "already-original"},
        {"elsewhere",
         {{"command", "moveWindowToSpace"}, {"window", scenario.first}, {"space", scenario.d3}},
         "identity-or-membership-changed"},
        {"closed", {{"command", "closeWindow"}, {"window", scenario.first}}, "identity-absent"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        TearDown();
        SetUp();
        // The window changes after the review's two passes, before the move's observation.
        fault("windowList", sim::FaultEffect::mutate, nlohmann::json::array({one.change}), 2);
        const std::map<std::string, std::string> reasons{{std::to_string(scenario.first), one.reason}};
        const auto result = recover(heldPin);
        EXPECT_TRUE(result.restored.empty());
        EXPECT_TRUE(result.newRuns.empty());
        EXPECT_EQ(result.skipped, std::vector<uint32_t>{scenario.first});
        EXPECT_EQ(result.skipReasons, reasons);
        EXPECT_TRUE(childRuns().empty());
        // Decided once: the ledger answers the next invocation whatever the desktop shows.
        placeInSim(scenario.first, scenario.d2);
        if (std::string(one.name) == "closed") continue;
        const auto again = recover(currentPin());
        EXPECT_EQ(again.skipReasons, reasons);
        EXPECT_TRUE(childRuns().empty());
    }
}

TEST_F(LocalReverseRecoveryTest, ALostMoveHoldsItsChildUntilReconciledFromTheDesktopAlone) {
    fault("bridgedMovePerform", sim::FaultEffect::fail);
    EXPECT_EQ(caseOf<NativeSpaceFailure>([&] { recover(heldPin); }), NativeSpaceFailure::Case::unknown);
    const auto children = childRuns();
    ASSERT_EQ(children.size(), 1u);
    const Intent lost = onlyIntent(children.front());
    EXPECT_EQ(lost.phase, IntentPhase::effectUnknown);
    ASSERT_TRUE(lost.moveDispatch);
    EXPECT_EQ(lost.moveDispatch->stage, Stage::returned);
    EXPECT_FALSE(lost.compatLease);
    EXPECT_EQ(caseOf<JournalError>([&] { recover(currentPin()); }), JournalError::Case::unresolved);

    const std::string childPin = digestOf(children.front() / DurableJournal::kFileName);
    // Still where it was: nothing proves the move.
    EXPECT_EQ(caseOf<JournalError>([&] {
                  runTask(LocalReverseRecovery::reconcileChild(request(children.front(), childPin), &operatorAuthority));
              }),
              JournalError::Case::invalidProof);
    EXPECT_EQ(digestOf(children.front() / DurableJournal::kFileName), childPin);

    placeInSim(scenario.first, scenario.d1);
    const auto first = runTask(LocalReverseRecovery::reconcileChild(request(children.front(), childPin), &operatorAuthority));
    EXPECT_TRUE(first.readOnlyOS);
    EXPECT_EQ(first.window, scenario.first);
    EXPECT_EQ(first.sourceBeforeSHA256, childPin);
    EXPECT_EQ(first.completedSHA256, digestOf(children.front() / DurableJournal::kFileName));
    EXPECT_FALSE(first.historicalSpaceOrderChanged);
    EXPECT_EQ(onlyIntent(children.front()).relinquished, true);
    // Repeated with the printed hash it writes nothing and says the same.
    const auto repeated =
        runTask(LocalReverseRecovery::reconcileChild(request(children.front(), first.completedSHA256), &operatorAuthority));
    EXPECT_EQ(repeated.completedSHA256, first.completedSHA256);
    EXPECT_EQ(repeated.currentSpaceIDs, first.currentSpaceIDs);
    EXPECT_EQ(caseOf<JournalError>([&] {
                  runTask(LocalReverseRecovery::reconcileChild(request(children.front(), childPin), &operatorAuthority));
              }),
              JournalError::Case::invalidProof);
    const auto after = recover(currentPin());
    EXPECT_EQ(after.skipReasons.at(std::to_string(scenario.first)), "completed-child");
}

TEST_F(LocalReverseRecoveryTest, AnArmedChildIsRetiredAsUnknownAndANewChildRestores) {
    // The review and a child stopped right after arming its move, as a killed run leaves them.
    DurableJournal journal(held, JournalOpening::existingOnly, RunRetirementReceipts::check());
    const auto review = journal.reviewUnknownReverse(selected, heldPin, observe(), kLocal, [] { return true; });
    const auto move = review.freshMoves.front();
    const auto child = NativeSpaceStorage::newRun();
    const auto childRun = *platform::Uuid::parse(child.filename().string());
    {
        DurableJournal childJournal(child, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        const auto id = childJournal.prepare(Command::move(move.window, move.from, move.to), snapshot(), kAuthority);
        childJournal.markUnknown(id);
        childJournal.recordMoveDispatch(id, Stage::notEntered, std::nullopt);
        childJournal.recordMoveDispatch(id, Stage::armed, std::nullopt);
    }
    {
        LocalRecoveryProgress progress(held, selected, currentPin(), review, JournalOpening::createIfMissing);
        progress.pending(move, childRun, currentPin());
    }
    EXPECT_EQ(caseOf<JournalError>([&] { recover(currentPin()); }), JournalError::Case::unresolved);

    const std::string childPin = digestOf(child / DurableJournal::kFileName);
    const auto retired = runTask(LocalReverseRecovery::retireChild(request(child, childPin), &operatorAuthority));
    EXPECT_EQ(retired.historicalOutcome, "unknown");
    EXPECT_FALSE(retired.newMoveIssued);
    EXPECT_EQ(retired.currentMembership, std::vector<uint64_t>{scenario.d2});
    EXPECT_EQ(retired.retiredSHA256, digestOf(child / DurableJournal::kFileName));
    EXPECT_EQ(onlyIntent(child).phase, IntentPhase::reviewedRelinquished);
    EXPECT_EQ(runTask(LocalReverseRecovery::retireChild(request(child, childPin), &operatorAuthority)), retired);
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d2});

    const auto result = recover(currentPin());
    EXPECT_EQ(result.restored, std::vector<uint32_t>{scenario.first});
    ASSERT_EQ(result.newRuns.size(), 1u);
    EXPECT_NE(result.newRuns.front(), childRun);
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d1});
}

TEST_F(LocalReverseRecoveryTest, AChildWhoseMoveRefusedBeforeJournalingIsReleasedAndTheNextRunRestores) {
    // A tag on the target Space makes the move refuse at its admission, before it journals anything.
    tagTarget(7);
    EXPECT_EQ(caseOf<NativeSpaceFailure>([&] { recover(heldPin); }), NativeSpaceFailure::Case::cancelled);
    const auto children = childRuns();
    ASSERT_EQ(children.size(), 1u);
    const auto empty = children.front();
    const std::string emptyPin = digestOf(empty / DurableJournal::kFileName);
    EXPECT_TRUE(intentsOf(empty).empty());
    const auto pending = ledgerEntry();
    EXPECT_EQ(pending.value("childRun", ""), empty.filename().string());
    // Still refused: the release frees the move, the new child refuses in turn.
    EXPECT_EQ(caseOf<NativeSpaceFailure>([&] { recover(currentPin()); }), NativeSpaceFailure::Case::cancelled);
    ASSERT_EQ(childRuns().size(), 2u);
    EXPECT_EQ(ledgerEntry()["retiredChildren"].size(), 1u);

    tagTarget(0);
    const auto result = recover(currentPin());
    EXPECT_EQ(result.restored, std::vector<uint32_t>{scenario.first});
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d1});
    EXPECT_EQ(digestOf(empty / DurableJournal::kFileName), emptyPin) << "a released child is only read";
    const auto entry = ledgerEntry();
    EXPECT_EQ(entry.value("disposition", ""), "completed-child");
    ASSERT_EQ(entry["retiredChildren"].size(), 2u);
    const auto& released = entry["retiredChildren"][0];
    EXPECT_EQ(released["childRun"], empty.filename().string());
    EXPECT_EQ(released["childIntent"], platform::Uuid{}.string()) << "no intent";
    EXPECT_EQ(released["pendingSourceSHA256"], pending["pendingSHA256"]);
    EXPECT_EQ(released["unknownSourceSHA256"], emptyPin);
    EXPECT_EQ(released["retiredSHA256"], emptyPin);

    // Each later readiness check proves the released child again: once it
    // holds an intent (here its successor's), it no longer proves anything.
    EXPECT_EQ(recover(currentPin()).skipReasons.at(std::to_string(scenario.first)), "completed-child");
    writeFile(empty / DurableJournal::kFileName,
              readAll(RunPaths::root() / result.newRuns.front().string() / DurableJournal::kFileName));
    EXPECT_EQ(caseOf<JournalError>([&] { recover(currentPin()); }), JournalError::Case::invalidProof);
}

TEST_F(LocalReverseRecoveryTest, AnUndispatchedChildWhoseJournalIsMissingOrCorruptHoldsTheRun) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        JournalError::Case expected;
    };
    const std::vector<Case> cases = {
        {"missing", [](const std::filesystem::path& file) { std::filesystem::remove(file); }, JournalError::Case::unresolved},
        {"corrupt", [](const std::filesystem::path& file) { writeFile(file, "{"); }, JournalError::Case::corrupt},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        TearDown();
        SetUp();
        tagTarget(7);
        EXPECT_EQ(caseOf<NativeSpaceFailure>([&] { recover(heldPin); }), NativeSpaceFailure::Case::cancelled);
        ASSERT_EQ(childRuns().size(), 1u);
        const auto file = childRuns().front() / DurableJournal::kFileName;
        one.damage(file);
        const auto ledger = readAll(held / LocalRecoveryProgress::kFileName);
        tagTarget(0);
        EXPECT_EQ(caseOf<JournalError>([&] { recover(currentPin()); }), one.expected);
        EXPECT_EQ(readAll(held / LocalRecoveryProgress::kFileName), ledger);
        EXPECT_EQ(childRuns().size(), 1u);
        EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d2});
    }
}

TEST_F(LocalReverseRecoveryTest, RefusesWithoutAuthorityOrWithAMalformedPinBeforeOpeningAnything) {
    const auto before = readAll(held / DurableJournal::kFileName);
    const std::vector<std::string> pins = {"", heldPin.substr(1), std::string(64, 'A'), heldPin + "0"};
    for (const auto& pin : pins) EXPECT_EQ(caseOf<JournalError>([&] { recover(pin); }), JournalError::Case::invalidProof);
    EXPECT_EQ(
        caseOf<JournalError>([&] {
            runTask(LocalReverseRecovery::run(heldRun, selected, heldPin, [] { return std::optional<LocalSpaceAuthority>{}; }));
        }),
        JournalError::Case::invalidProof);
    // A child request naming the reviewed run itself.
    EXPECT_EQ(caseOf<JournalError>([&] {
                  runTask(LocalReverseRecovery::reconcileChild({heldRun, selected, heldPin, heldRun, selected, heldPin},
                                                               &operatorAuthority));
              }),
              JournalError::Case::invalidProof);
    EXPECT_EQ(readAll(held / DurableJournal::kFileName), before);
    EXPECT_FALSE(std::filesystem::exists(held / LocalRecoveryProgress::kFileName));
}

TEST_F(LocalReverseRecoveryTest, LocalInputBeforeTheReviewCancelsWithoutWriting) {
    int calls = 0;
    // The authority answers at the start and is gone at the first check after the observation.
    const auto fading = [&calls]() -> std::optional<LocalSpaceAuthority> {
        if (calls++ == 0) return LocalSpaceAuthority{1, 1};
        return std::nullopt;
    };
    const auto before = readAll(held / DurableJournal::kFileName);
    EXPECT_EQ(caseOf<NativeSpaceFailure>([&] { runTask(LocalReverseRecovery::run(heldRun, selected, heldPin, fading)); }),
              NativeSpaceFailure::Case::cancelled);
    EXPECT_EQ(readAll(held / DurableJournal::kFileName), before);
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d2});
}

}  // namespace
}  // namespace vantoro::testing
