#include <gtest/gtest.h>

#include "native/SpacesRuntime/display/NativeOwnedStickyCalibration.h"
#include "native/SpacesRuntime/display/OwnedStickyCalibrationFailure.h"
#include "native/SpacesRuntime/model/NativeReviewedDesktopAdmission.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/support/DisabledCaseRun.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Phase = NativeDiagnosticFrameTarget::Phase;

NativeDiagnosticFrameTarget target(uint32_t windowNumber, uint64_t space, bool restored = false, double x = 0) {
    return NativeDiagnosticFrameTarget{window(windowNumber), space, Rect{x, 0, 800, 600}, Phase::settled, restored};
}

TEST(DiagnosticFrameTargetTest, OnlyEachWindowsNewestUnrestoredTargetOnTheSpaceCounts) {
    struct Row {
        const char* name;
        std::vector<NativeDiagnosticFrameTarget> targets;  // oldest first
        uint64_t space;
        std::vector<NativeDiagnosticFrameTarget> newest;
    };
    const std::vector<Row> rows = {
        {"space 0 has none", {target(1, 0), target(2, 10)}, 0, {}},
        {"two intents of one window: the newer",
         {target(1, 10, false, 1), target(1, 10, false, 2)},
         10,
         {target(1, 10, false, 2)}},
        {"a restored newest hides older ones", {target(1, 10), target(1, 10, true)}, 10, {}},
        {"a newest on another Space hides older ones", {target(1, 10), target(1, 11)}, 10, {}},
        {"three windows: the two newest", {target(1, 10), target(2, 10), target(3, 10)}, 10, {target(3, 10), target(2, 10)}},
        {"other Spaces skipped", {target(1, 10), target(2, 11), target(3, 10)}, 10, {target(3, 10), target(1, 10)}},
    };
    for (const auto& row : rows) EXPECT_EQ(NativeDiagnosticFrameTarget::newest(row.targets, row.space), row.newest) << row.name;
}

Snapshot reviewed() {
    Snapshot snapshot;
    snapshot.spaces = {Space{10, 1, true}, Space{11, 1, true}, Space{12, 1, false}};
    snapshot.membership = {{window(1), {10}}, {window(2), {11}}, {window(3), {10, 11}}};
    return snapshot;
}

TEST(ReviewedDesktopAdmissionTest, OnlyNewWindowsAloneOnAReviewedFullscreenSpaceAreAdmitted) {
    struct Row {
        const char* name;
        std::function<void(Snapshot& expected, Snapshot& observed)> change;
        bool accepts;
    };
    const std::vector<Row> rows = {
        {"identical", [](Snapshot&, Snapshot&) {}, true},
        {"Spaces listed in another order", [](Snapshot&, Snapshot& o) { std::swap(o.spaces[0], o.spaces[2]); }, true},
        {"a new window on a fullscreen Space", [](Snapshot&, Snapshot& o) { o.membership[window(9)] = {12}; }, true},
        {"a new window on an ordinary Space", [](Snapshot&, Snapshot& o) { o.membership[window(9)] = {10}; }, false},
        {"a new window on two Spaces",
         [](Snapshot&, Snapshot& o) {
             o.membership[window(9)] = {12, 10};
         },
         false},
        {"a new window on an unknown Space", [](Snapshot&, Snapshot& o) { o.membership[window(9)] = {99}; }, false},
        {"a reviewed window moved", [](Snapshot&, Snapshot& o) { o.membership[window(1)] = {11}; }, false},
        {"a reviewed window gone", [](Snapshot&, Snapshot& o) { o.membership.erase(window(2)); }, false},
        {"a Space added",
         [](Snapshot&, Snapshot& o) {
             o.spaces.push_back(Space{13, 1, true});
         },
         false},
        {"a Space now fullscreen", [](Snapshot&, Snapshot& o) { o.spaces[1].ordinary = false; }, false},
        {"a Space id 0 in both",
         [](Snapshot& e, Snapshot& o) {
             e.spaces[2].id = 0;
             o.spaces[2].id = 0;
         },
         false},
        {"a Space on display 0 in both",
         [](Snapshot& e, Snapshot& o) {
             e.spaces[0].display = 0;
             o.spaces[0].display = 0;
         },
         false},
        {"no Spaces at all",
         [](Snapshot& e, Snapshot& o) {
             e = Snapshot{};
             o = Snapshot{};
         },
         false},
        {"more than 128 Spaces",
         [](Snapshot& e, Snapshot& o) {
             for (uint64_t id = 100; id < 230; ++id) e.spaces.push_back(Space{id, 1, true});
             o.spaces = e.spaces;
         },
         false},
        {"more than 512 windows",
         [](Snapshot& e, Snapshot& o) {
             for (uint32_t id = 100; id < 620; ++id) e.membership[window(id)] = {10};
             o.membership = e.membership;
         },
         false},
    };
    for (const auto& row : rows) {
        Snapshot expected = reviewed();
        Snapshot observed = reviewed();
        row.change(expected, observed);
        EXPECT_EQ(NativeReviewedDesktopAdmission::accepts(expected, observed), row.accepts) << row.name;
    }
}

// Run only in a program of its own (below): what it leaves held stays held
// for the rest of the process, as the product means it to.
TEST(AutomaticSetupGateTest, DISABLED_ARunningOrUncleanCalibrationHoldsSetupForTheLifeOfTheProcess) {
    const auto gate = [] {
        try {
            NativeSpacesSession::requireAutomaticSetupReady();
            return std::string("ready");
        } catch (const OwnedStickyCalibrationFailure& failure) {
            EXPECT_EQ(failure.value(), OwnedStickyCalibrationFailure::Case::cleanupRequired);
            return failure.errorDescription();
        }
    };
    const std::string held = "Vantoro could not finish its local desktop check. Quit and reopen Vantoro before reconnecting.";
    EXPECT_EQ(gate(), "ready");
    NativeOwnedStickyCalibration::childStarted();
    EXPECT_EQ(gate(), held);  // running, although nothing needs cleanup
    NativeOwnedStickyCalibration::childEnded(NativeOwnedStickyCalibration::ChildEnd::cleanExitAfterCommand);
    EXPECT_EQ(gate(), "ready");
    NativeOwnedStickyCalibration::childStarted();
    NativeOwnedStickyCalibration::childEnded(NativeOwnedStickyCalibration::ChildEnd::otherwise);
    EXPECT_EQ(gate(), held);
    NativeOwnedStickyCalibration::childStarted();
    NativeOwnedStickyCalibration::childEnded(NativeOwnedStickyCalibration::ChildEnd::cleanExitAfterCommand);
    EXPECT_EQ(gate(), held);
}

// A process starts with setup ready, whatever this one held before and
// however often the case runs in it.
TEST(AutomaticSetupGateTest, ARunningOrUncleanCalibrationHoldsSetupForTheLifeOfTheProcess) {
    const auto run =
        runDisabledCase("AutomaticSetupGateTest.DISABLED_ARunningOrUncleanCalibrationHoldsSetupForTheLifeOfTheProcess");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(": Failure\n"), std::string::npos) << run.output;
}

using SessionReadoutTest = AdapterScenarioTest;

TEST_F(SessionReadoutTest, ASessionStartsHeldExactlyWhenItsRunHasHistory) {
    {
        NativeSpacesSession fresh(run(), NativeSpacePolicy::ownerQualification);
        EXPECT_FALSE(fresh.awaitingReview());
        EXPECT_FALSE(fresh.complete());
        EXPECT_EQ(fresh.excludedWindows(), 0);
        EXPECT_EQ(fresh.actionableWindowCount(), 0);
    }
    const std::string created = readAll(journalFile());
    const auto files = entries();
    EXPECT_EQ(Ledger::decode(created).format, 1);
    {
        NativeSpacesSession reopened(run(), NativeSpacePolicy::disabled);
        EXPECT_TRUE(reopened.awaitingReview());
    }
    // Opening and releasing sessions changes nothing in the run.
    EXPECT_EQ(readAll(journalFile()), created);
    EXPECT_EQ(entries(), files);

    store(ledgerOf({}), 0644);  // readable by others: not private storage
    EXPECT_EQ(journalErrorOf([&] { NativeSpacesSession(run(), NativeSpacePolicy::ownerQualification); }),
              JournalError::Case::unsafeStorage);
    writeFile(journalFile(), "{\"format\":1}");
    EXPECT_EQ(journalErrorOf([&] { NativeSpacesSession(run(), NativeSpacePolicy::ownerQualification); }),
              JournalError::Case::corrupt);
}

TEST_F(SessionReadoutTest, TheRestorationObservationIsACensusAndEachWindowsFrame) {
    NativeSpacesSession session(run(), NativeSpacePolicy::disabled);
    const auto [empty, none] = session.localRestorationObservation({});
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(empty.hasOrdinarySpace(scenario.d1));

    const Window first = scenario.editorWindow(scenario.first), second = scenario.editorWindow(scenario.second);
    const auto [snapshot, frames] = session.localRestorationObservation({first, second});
    EXPECT_EQ(snapshot.membership.at(first), std::set<uint64_t>{scenario.d1});
    EXPECT_EQ(frames,
              (std::map<Window, FrameBox>{{first, FrameBox{100, 100, 800, 600}}, {second, FrameBox{200, 150, 800, 600}}}));
    const auto readback = session.localFrameReadback();
    EXPECT_EQ(readback(first), (Rect{100, 100, 800, 600}));

    // A window that is gone ends the read with the adapter's failure, nothing partial.
    const Window gone = scenario.editorWindow(4242);
    EXPECT_THROW(session.localRestorationObservation({first, gone}), NativeSpaceFailure);
    EXPECT_THROW(readback(gone), NativeSpaceFailure);
}

TEST_F(SessionReadoutTest, TheDiagnosticTargetsAreTheJournalsNewestFrames) {
    {
        DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
        const auto restored = journal.prepareFrame(window(1), 10, Rect{0, 0, 800, 600}, Rect{0, 0, 900, 600});
        journal.markFrameUnknown(restored);
        journal.appliedFrame(restored, Rect{0, 0, 900, 600});
        journal.restoredFrame(restored);
        journal.prepareFrame(window(2), 10, Rect{0, 0, 800, 600}, Rect{10, 0, 900, 600});
        const auto unknown = journal.prepareFrame(window(3), 10, Rect{0, 0, 800, 600}, Rect{20, 0, 900, 600});
        journal.markFrameUnknown(unknown);
    }
    NativeSpacesSession session(run(), NativeSpacePolicy::disabled);
    EXPECT_TRUE(session.diagnosticFrameTargets(0).empty());
    EXPECT_EQ(session.diagnosticFrameTargets(10),
              (std::vector<NativeDiagnosticFrameTarget>{{window(3), 10, Rect{20, 0, 900, 600}, Phase::effectUnknown, false},
                                                        {window(2), 10, Rect{10, 0, 900, 600}, Phase::prepared, false}}));
}

}  // namespace
