#include <gtest/gtest.h>

#include <stdexcept>

#include "native/SpacesRuntime/DesktopSelectionPreparationDiagnostic.h"
#include "native/SpacesRuntime/NativeDesktopCensusFailure.h"
#include "platform/AXError.h"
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
protected:
    // Runs the selection of `target` on display 1 and returns what it threw.
    std::exception_ptr select(uint64_t target, std::function<void()> beforePress = {}) {
        try {
            runTask(adapter.selectExistingDesktop(
                target, 1, [this] { return stillValid; },
                [this, beforePress] {
                    hooks.push_back("beforePress");
                    if (beforePress) beforePress();
                },
                [this](uint64_t origin) {
                    hooks.push_back("beforePressOrigin");
                    originPassed = origin;
                },
                [this](Phase phase) {
                    phases.push_back(phase);
                    if (phase == invalidAt) stillValid = false;
                }));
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
    static std::optional<Case> caseOf(const std::exception_ptr& thrown) {
        const auto failure = errorOf<NativeSpaceFailure>(thrown);
        return failure ? std::optional<Case>(failure->value()) : std::nullopt;
    }

    uint64_t current() { return simulatedMac().read().display(1)->currentSpace; }
    std::string pressOf(uint64_t space) { return "mc.space/" + std::to_string(space); }
    int64_t count(Phase phase) const { return std::count(phases.begin(), phases.end(), phase); }

    NativeSpaceAdapter adapter{NativeSpacePolicy::ownerQualification, std::nullopt};
    bool stillValid = true;
    std::optional<Phase> invalidAt;  // the caller's operation changes once this phase is reported
    std::vector<std::string> hooks;
    std::optional<uint64_t> originPassed;
    std::vector<Phase> phases;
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

}  // namespace
