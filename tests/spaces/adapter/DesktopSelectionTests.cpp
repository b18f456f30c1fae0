#include <gtest/gtest.h>

#include <stdexcept>

#include "native/SpacesRuntime/adapter/DesktopSelectionPreparationDiagnostic.h"
#include "native/SpacesRuntime/adapter/NativeDesktopCensusFailure.h"
#include "platform/types/AXError.h"
#include "tests/spaces/DockOverviewTest.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;
using Phase = NativeFullscreenPreservationPhase;

// The error a caller's hook throws; it must come back as it was.
class HookError : public std::runtime_error {
public:
    HookError() : std::runtime_error("the caller's record could not be written") {}
};

class DesktopSelectionTest : public DockOverviewTest {
public:
    // Public so that tables of cases can arrange the machine.
    using AdapterScenarioTest::change;
    using AdapterScenarioTest::fault;
    using AdapterScenarioTest::scenario;

    // Runs `act` when `phase` is reported for the `nth` time: a change of the
    // machine between two of the selection's readings.
    void atReport(Phase phase, int64_t nth, std::function<void()> act) { scheduled.push_back({phase, nth, std::move(act)}); }

    // A script run by the machine just before it answers the next call of `operation`.
    void beforeNext(const std::string& operation, const nlohmann::json& script) {
        fault(operation, sim::FaultEffect::mutate, script);
    }

    bool stillValid = true;

protected:
    // Runs the selection of `target` on display 1 and returns what it threw.
    std::exception_ptr select(uint64_t target, std::function<void()> beforePress = {}) {
        try {
            DesktopSelectionRequest request;
            request.target = target;
            request.display = 1;
            request.valid = [this] { return stillValid; };
            request.beforePress = [this, beforePress] {
                hooks.push_back("beforePress");
                if (beforePress) beforePress();
            };
            request.beforePressOrigin = [this](uint64_t origin) {
                hooks.push_back("beforePressOrigin");
                originPassed = origin;
            };
            request.diagnose = [this](Phase phase) {
                phases.push_back(phase);
                if (phase == invalidAt) stillValid = false;
                for (const auto& [at, nth, act] : scheduled) {
                    if (at == phase && count(phase) == nth) act();
                }
            };
            runTask(adapter.selectExistingDesktop(std::move(request)));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    template <typename Error>
    static std::optional<Error> errorOf(const std::exception_ptr& thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const Error& error) {
            return error;
        } catch (...) {
        }
        return std::nullopt;
    }
    // What a failure says, for the test's output.
    static std::string describe(const std::exception_ptr& thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const std::exception& error) {
            return error.what();
        } catch (...) {
        }
        return {};
    }
    static std::optional<Case> caseOf(const std::exception_ptr& thrown) {
        const auto failure = errorOf<NativeSpaceFailure>(thrown);
        return failure ? std::optional<Case>(failure->value()) : std::nullopt;
    }

    uint64_t current() { return simulatedMac().read().display(1)->currentSpace; }
    std::string pressOf(uint64_t space) { return "mc.space/" + std::to_string(space); }
    int64_t count(Phase phase) const { return std::count(phases.begin(), phases.end(), phase); }

    NativeSpaceAdapter adapter{NativeSpacePolicy::ownerQualification, std::nullopt};
    std::optional<Phase> invalidAt;  // the caller's operation changes once this phase is reported
    std::vector<std::string> hooks;
    std::optional<uint64_t> originPassed;
    std::vector<Phase> phases;
    struct Scheduled {
        Phase phase;
        int64_t nth;
        std::function<void()> act;
    };
    std::vector<Scheduled> scheduled;
};

TEST_F(DesktopSelectionTest, SelectingDesktopThreeMakesItCurrentWithOnePressAndClosesTheOverview) {
    EXPECT_EQ(select(scenario.d3), nullptr);

    EXPECT_EQ(current(), scenario.d3);
    EXPECT_FALSE(overviewShown());
    EXPECT_EQ(presses(), std::vector<std::string>{pressOf(scenario.d3)});
    EXPECT_EQ(hooks, (std::vector<std::string>{"beforePressOrigin", "beforePress"}));
    EXPECT_EQ(originPassed, scenario.d1);
    // The caller learns how far it got; the arm boundary comes once, before the hooks.
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), Phase::selectorState);
    EXPECT_EQ(count(Phase::selectorOpen), 1);
    EXPECT_EQ(count(Phase::selectorArmBoundary), 1);
    EXPECT_EQ(count(Phase::selectorPrearmBinding), 2);
    for (const auto phase : phases) EXPECT_GE(phase, Phase::selectorState);
}

TEST_F(DesktopSelectionTest, ATargetAlreadyCurrentOpensNothing) {
    EXPECT_EQ(select(scenario.d1), nullptr);

    EXPECT_FALSE(overviewShown());
    EXPECT_TRUE(presses().empty());
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(count(Phase::selectorOpen), 0);
}

TEST_F(DesktopSelectionTest, AnOverviewAlreadyShownIsNotTheCallersAndIsLeftAlone) {
    showOverview();

    EXPECT_EQ(caseOf(select(scenario.d3)), Case::cancelled);

    EXPECT_TRUE(overviewShown());
    EXPECT_TRUE(presses().empty());
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(current(), scenario.d1);
}

TEST_F(DesktopSelectionTest, ATargetOffTheDisplayIsRefusedByThePlanBeforeAnythingOpens) {
    const uint64_t missing = scenario.d3 + 1000;
    EXPECT_EQ(errorOf<JournalError>(select(missing)), JournalError(JournalError::Case::invalidProof));
    EXPECT_FALSE(overviewShown());
    EXPECT_TRUE(presses().empty());
}

TEST_F(DesktopSelectionTest, AnUnstableSpaceListHoldsWithItsDiagnosticAndClosesTheOverviewItOpened) {
    overview([](sim::MissionControl& mc) { mc.volatileNodes.insert("mc.space"); });

    const auto diagnostic = errorOf<DesktopSelectionPreparationDiagnostic>(select(scenario.d3));

    ASSERT_TRUE(diagnostic);
    const std::string d1 = std::to_string(scenario.d1);
    EXPECT_STREQ(diagnostic->what(), ("Desktop selection preparation held [mission-control-list-stability]: current " + d1 +
                                      "->" + d1 +
                                      ", orderedSpacesSame=true, descriptorSetSame=true, compatibilitySame=true, "
                                      "axListStable=false. No target selection was retried.")
                                         .c_str());
    EXPECT_FALSE(overviewShown());
    EXPECT_TRUE(presses().empty());
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(current(), scenario.d1);
}

TEST_F(DesktopSelectionTest, AHookThatThrowsComesBackUnchangedAndLeavesTheOverviewAsItIs) {
    const auto thrown = select(scenario.d3, [] { throw HookError(); });

    ASSERT_TRUE(errorOf<HookError>(thrown));
    EXPECT_STREQ(errorOf<HookError>(thrown)->what(), "the caller's record could not be written");
    // Armed: nothing is pressed and nothing is cleaned up.
    EXPECT_TRUE(overviewShown());
    EXPECT_TRUE(presses().empty());
    EXPECT_EQ(current(), scenario.d1);
}

TEST_F(DesktopSelectionTest, AnOperationThatChangesWhileTheListIsBoundYieldsAndLeavesTheOverviewToItsCaller) {
    invalidAt = Phase::selectorList;

    EXPECT_EQ(caseOf(select(scenario.d3)), Case::cancelled);

    EXPECT_TRUE(overviewShown());
    EXPECT_TRUE(presses().empty());
    EXPECT_TRUE(hooks.empty());
}

TEST_F(DesktopSelectionTest, APressThatLandsOnAThirdSpaceIsUnknown) {
    overview([this](sim::MissionControl& mc) { mc.pressLandsOn = scenario.d2; });

    EXPECT_EQ(caseOf(select(scenario.d3)), Case::unknown);

    EXPECT_EQ(presses(), std::vector<std::string>{pressOf(scenario.d3)});
    EXPECT_EQ(current(), scenario.d2);
    EXPECT_EQ(hooks.size(), 2u);
}

TEST_F(DesktopSelectionTest, ALateOverviewAndALateSwitchStillEndInOneProvenSelection) {
    overview([](sim::MissionControl& mc) {
        mc.revealAfterReads = 3;
        mc.switchAfterReads = 4;
    });
    const uint64_t started = clock().uptimeNanoseconds();

    EXPECT_EQ(select(scenario.d2), nullptr);

    EXPECT_EQ(current(), scenario.d2);
    EXPECT_FALSE(overviewShown());
    EXPECT_EQ(presses(), std::vector<std::string>{pressOf(scenario.d2)});
    // The second list sample comes 300 ms after the first, and the proof needs three polls.
    EXPECT_GE(clock().uptimeNanoseconds() - started, 600'000'000u);
}

TEST_F(DesktopSelectionTest, StartingOnAFullscreenSpaceIsAdmitted) {
    change([this](sim::SimState& state) { state.setCurrentSpace(1, scenario.fullscreen); });
    // The overview opens onto an ordinary desktop of the display, as it does from a fullscreen Space.
    fault("workspaceOpenApplication", sim::FaultEffect::mutate,
          nlohmann::json::array({{{"command", "setCurrentSpace"}, {"display", 1}, {"space", scenario.d1}}}));

    EXPECT_EQ(select(scenario.d3), nullptr);

    EXPECT_EQ(current(), scenario.d3);
    EXPECT_EQ(originPassed, scenario.fullscreen);
    EXPECT_TRUE(simulatedMac().read().faults.empty());  // the overview did open onto desktop 1
    EXPECT_EQ(presses(), std::vector<std::string>{pressOf(scenario.d3)});
}

TEST_F(DesktopSelectionTest, AListThatNeverReadsGivesUpAfterTwentyReadsAndClosesTheOverview) {
    nodeAnswer("mc.display/1", "AXDisplayID", platform::AXError::cannotComplete);
    const uint64_t started = clock().uptimeNanoseconds();

    EXPECT_EQ(caseOf(select(scenario.d3)), Case::missionControlUnavailable);

    EXPECT_GE(clock().uptimeNanoseconds() - started, 2'000'000'000u);
    EXPECT_FALSE(overviewShown());
    EXPECT_TRUE(presses().empty());
}

TEST_F(DesktopSelectionTest, ACloseThatFailsAfterAHeldPreparationIsACensusFailure) {
    overview([](sim::MissionControl& mc) { mc.volatileNodes.insert("mc.space"); });
    fault("workspaceOpenApplication", sim::FaultEffect::fail, nullptr, 1);  // the open passes, the close fails

    const auto failure = errorOf<NativeDesktopCensusFailure>(select(scenario.d3));

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->primary().rfind("Desktop selection preparation held [mission-control-list-stability]", 0), 0u)
        << failure->primary();
    EXPECT_FALSE(failure->cleanup().empty());
    EXPECT_EQ(failure->original(), scenario.d1);
    EXPECT_EQ(failure->current(), scenario.d1);
    EXPECT_FALSE(failure->unknown());
    EXPECT_TRUE(overviewShown());
}

TEST_F(DesktopSelectionTest, AFailedPressIsUnknownAndIsNeitherRepeatedNorCleanedUp) {
    fault("axPerformAction", sim::FaultEffect::fail);
    const uint64_t started = clock().uptimeNanoseconds();

    EXPECT_EQ(caseOf(select(scenario.d3)), Case::unknown);

    EXPECT_NEAR(elapsedSince(started), 0.3, 1e-9);  // the list samples' pause only: no post-press poll

    EXPECT_TRUE(simulatedMac().read().faults.empty());  // the press met the failure
    EXPECT_TRUE(presses().empty());                     // and was not tried again
    EXPECT_EQ(hooks.size(), 2u);
    EXPECT_TRUE(overviewShown());
    EXPECT_EQ(current(), scenario.d1);
}

nlohmann::json setCurrentSpace(uint64_t space) {
    return nlohmann::json::array({{{"command", "setCurrentSpace"}, {"display", 1}, {"space", space}}});
}

// What the machine does around the press of desktop 3's button, and how the
// selection ends: nothing (proven), or its failure.
struct AfterPressCase {
    const char* name;
    std::function<void(DesktopSelectionTest&)> arrange;
    std::optional<Case> expected;
};
// Cases print as their name in test listings.
inline void PrintTo(const AfterPressCase& row, std::ostream* out) { *out << row.name; }

class DesktopSelectionAfterPressTest : public DesktopSelectionTest, public ::testing::WithParamInterface<AfterPressCase> {};

TEST_P(DesktopSelectionAfterPressTest, ThePostPressProofDecides) {
    GetParam().arrange(*this);

    const auto thrown = select(scenario.d3);

    if (GetParam().expected) {
        EXPECT_EQ(caseOf(thrown), GetParam().expected);
    } else {
        EXPECT_EQ(thrown, nullptr) << describe(thrown);
        EXPECT_EQ(current(), scenario.d3);
    }
    EXPECT_TRUE(simulatedMac().read().faults.empty());
    EXPECT_EQ(presses(), std::vector<std::string>{pressOf(scenario.d3)});
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, DesktopSelectionAfterPressTest,
    ::testing::Values(
        AfterPressCase{"ASpaceAddedAsThePressLands",
                       [](DesktopSelectionTest& t) {
                           t.beforeNext("axPerformAction", nlohmann::json::array({{{"command", "addSpace"}, {"display", 1}}}));
                       },
                       Case::identityChanged},
        AfterPressCase{"ACompatibilityIdSetAsThePressLands",
                       [](DesktopSelectionTest& t) {
                           t.beforeNext("axPerformAction",
                                        nlohmann::json::array({{{"command", "setSpaceCompatID"}, {"space", t.scenario.d2}, {"compatID", 7}}}));
                       },
                       Case::identityChanged},
        // The overview stays shown for a few polls while desktop 2 is current.
        AfterPressCase{"AThirdSpaceCurrentWhileTheOverviewShows",
                       [](DesktopSelectionTest& t) {
                           t.overview([](sim::MissionControl& mc) { mc.switchAfterReads = 5; });
                           t.beforeNext("axPerformAction", setCurrentSpace(t.scenario.d2));
                       },
                       Case::unknown},
        // From a fullscreen Space the shown overview has an ordinary desktop current: admitted.
        AfterPressCase{"FromFullscreenAnOrdinaryDesktopCurrentWhileTheOverviewShows",
                       [](DesktopSelectionTest& t) {
                           t.change([&t](sim::SimState& state) { state.setCurrentSpace(1, t.scenario.fullscreen); });
                           t.beforeNext("workspaceOpenApplication", setCurrentSpace(t.scenario.d1));
                           t.overview([](sim::MissionControl& mc) { mc.switchAfterReads = 100; });
                           // The Dock switches between the first two polls. Readings of the state: initial,
                           // origin, opened overview, listed, pre-press, pre-arm, final proof, poll 1, poll 2.
                           t.atReport(Phase::selectorState, 9, [&t] {
                               t.change([&t](sim::SimState& state) {
                                   sim::MissionControlTree::open(state);  // closes the shown overview
                                   state.setCurrentSpace(1, t.scenario.d3);
                               });
                           });
                       },
                       std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// What changes while the caller's hooks run, just before the press.
struct FinalProofCase {
    const char* name;
    std::function<void(DesktopSelectionTest&)> duringHooks;
};
// Cases print as their name in test listings.
inline void PrintTo(const FinalProofCase& row, std::ostream* out) { *out << row.name; }

class DesktopSelectionFinalProofTest : public DesktopSelectionTest, public ::testing::WithParamInterface<FinalProofCase> {};

TEST_P(DesktopSelectionFinalProofTest, AFailingFinalProofIsUnknownWithoutAPress) {
    EXPECT_EQ(caseOf(select(scenario.d3, [this] { GetParam().duringHooks(*this); })), Case::unknown);

    EXPECT_TRUE(presses().empty());
    EXPECT_EQ(hooks.size(), 2u);
    EXPECT_TRUE(overviewShown());  // armed: left to the caller
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DesktopSelectionFinalProofTest,
    ::testing::Values(FinalProofCase{"TheButtonsRedrawn",
                                     [](DesktopSelectionTest& t) {
                                         t.overview([](sim::MissionControl& mc) { mc.volatileNodes.insert("mc.space"); });
                                     }},
                      FinalProofCase{"TheCallerNoLongerValid", [](DesktopSelectionTest& t) { t.stillValid = false; }},
                      FinalProofCase{"ACompatibilityIdSet",
                                     [](DesktopSelectionTest& t) {
                                         t.change([&t](sim::SimState& state) { state.setSpaceCompatID(t.scenario.d2, 7); });
                                     }},
                      FinalProofCase{"AnotherDesktopCurrent",
                                     [](DesktopSelectionTest& t) {
                                         t.change([&t](sim::SimState& state) { state.setCurrentSpace(1, t.scenario.d2); });
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// A change during the preparation, and the diagnostic that holds the selection.
struct PreparationCase {
    const char* name;
    std::function<void(DesktopSelectionTest&)> arrange;
    std::function<std::string(const DesktopScenario&)> message;
};
// Cases print as their name in test listings.
inline void PrintTo(const PreparationCase& row, std::ostream* out) { *out << row.name; }

class DesktopSelectionPreparationTest : public DesktopSelectionTest, public ::testing::WithParamInterface<PreparationCase> {};

TEST_P(DesktopSelectionPreparationTest, HoldsWithItsDiagnostic) {
    GetParam().arrange(*this);

    const auto diagnostic = errorOf<DesktopSelectionPreparationDiagnostic>(select(scenario.d3));

    ASSERT_TRUE(diagnostic);
    EXPECT_EQ(std::string(diagnostic->what()), GetParam().message(scenario));
    EXPECT_TRUE(presses().empty());
    EXPECT_TRUE(hooks.empty());
    // The overview no longer shows the desktop the call started from: not closed.
    EXPECT_TRUE(overviewShown());
}

INSTANTIATE_TEST_SUITE_P(
    Stages, DesktopSelectionPreparationTest,
    ::testing::Values(
        PreparationCase{"TheOpenedOverviewShowsAnotherDesktop",
                        [](DesktopSelectionTest& t) { t.beforeNext("workspaceOpenApplication", setCurrentSpace(t.scenario.d2)); },
                        [](const DesktopScenario& s) {
                            return "Desktop selection preparation held [mission-control-open]: current " + std::to_string(s.d1) +
                                   "->" + std::to_string(s.d2) +
                                   ", orderedSpacesSame=true, descriptorSetSame=true, compatibilitySame=true, "
                                   "axListStable=not-sampled. No target selection was retried.";
                        }},
        // Readings of the state: initial, origin, opened overview, listed, pre-press, pre-arm.
        PreparationCase{"ACompatibilityIdSetBeforeThePreArmReading",
                        [](DesktopSelectionTest& t) {
                            t.atReport(Phase::selectorState, 6, [&t] {
                                t.change([&t](sim::SimState& state) { state.setSpaceCompatID(t.scenario.d2, 7); });
                            });
                        },
                        [](const DesktopScenario& s) {
                            return "Desktop selection preparation held [pre-arm-state]: current " + std::to_string(s.d1) + "->" +
                                   std::to_string(s.d1) +
                                   ", orderedSpacesSame=true, descriptorSetSame=true, compatibilitySame=false, "
                                   "axListStable=not-sampled. No target selection was retried.";
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopSelectionTest, ACleanupThatNeverSeesTheOriginAgainIsACensusFailureAfterTwentyReads) {
    overview([](sim::MissionControl& mc) { mc.volatileNodes.insert("mc.space"); });
    fault("workspaceOpenApplication", sim::FaultEffect::mutate, setCurrentSpace(scenario.d2), 1);  // the close lands on desktop 2
    const uint64_t started = clock().uptimeNanoseconds();

    const auto failure = errorOf<NativeDesktopCensusFailure>(select(scenario.d3));

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->primary().rfind("Desktop selection preparation held [mission-control-list-stability]", 0), 0u)
        << failure->primary();
    EXPECT_EQ(failure->cleanup(), "unresolved");
    EXPECT_EQ(failure->original(), scenario.d1);
    EXPECT_EQ(failure->current(), scenario.d2);
    EXPECT_FALSE(failure->unknown());
    EXPECT_FALSE(overviewShown());
    EXPECT_TRUE(presses().empty());
    // The 300 ms between the list samples, then 19 pauses between 20 confirmation reads.
    EXPECT_NEAR(elapsedSince(started), 2.2, 1e-9);
}

}  // namespace
