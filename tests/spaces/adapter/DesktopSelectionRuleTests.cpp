#include <gtest/gtest.h>

#include "native/SpacesRuntime/adapter/DesktopOverviewIdentity.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/adapter/DesktopSelectionPlan.h"
#include "native/SpacesRuntime/adapter/DesktopSelectionPreparationDiagnostic.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/adapter/NativeDesktopCensusFailure.h"

using namespace vantoro;

namespace {

const Window kA{41, 7, 1}, kB{42, 7, 1};

// Display 1: desktops 10 and 12 around the full-screen Space 11; display 2: desktop 20.
DesktopSelectionState twoDisplays() {
    return DesktopSelectionState{{Space{10, 1, true}, Space{11, 1, false}, Space{12, 1, true}, Space{20, 2, true}},
                                 10,
                                 {{10, 0}, {11, 0}, {12, 0}, {20, 0}}};
}

TEST(DesktopSelectionPlanTest, CountsTheTargetAmongEveryDisplaySpace) {
    const DesktopSelectionPlan plan(twoDisplays(), 12, 1);
    EXPECT_EQ(plan, (DesktopSelectionPlan{twoDisplays(), 12, 1}));
    EXPECT_EQ(plan.display, 1u);
    EXPECT_EQ(plan.target, 12u);
    EXPECT_EQ(plan.index, 2);
    EXPECT_EQ(plan.spaceCount, 3);
    EXPECT_EQ(DesktopSelectionPlan(DesktopSelectionState{twoDisplays().spaces, 20, twoDisplays().compatibility}, 20, 2).index, 0);

    std::vector<std::pair<const char*, std::function<void(DesktopSelectionState&, uint64_t&)>>> refusals{
        {"target on another display", [](DesktopSelectionState&, uint64_t& target) { target = 20; }},
        {"current on another display", [](DesktopSelectionState& s, uint64_t&) { s.current = 20; }},
        {"compatibility keys differ", [](DesktopSelectionState& s, uint64_t&) { s.compatibility.erase(20); }},
        {"an id twice", [](DesktopSelectionState& s, uint64_t&) { s.spaces.push_back(Space{12, 1, true}); }},
        {"a zero id", [](DesktopSelectionState& s, uint64_t&) { s.spaces[3].id = 0; s.compatibility = {{10, 0}, {11, 0}, {12, 0}, {0, 0}}; }},
        {"no Spaces", [](DesktopSelectionState& s, uint64_t&) { s.spaces.clear(); s.compatibility.clear(); }},
    };
    for (auto& [name, change] : refusals) {
        DesktopSelectionState state = twoDisplays();
        uint64_t target = 12;
        change(state, target);
        try {
            DesktopSelectionPlan(state, target, 1);
            ADD_FAILURE() << name;
        } catch (const JournalError& error) {
            EXPECT_EQ(error.value(), JournalError::Case::invalidProof) << name;
        }
    }
}

TEST(DesktopOverviewIdentityTest, AdmitsTheSameDesktopsOrTheStepOutOfFullScreen) {
    const Membership membership{{kA, {10}}, {kB, {12}}};
    DesktopSelectionState origin = twoDisplays();
    EXPECT_TRUE(DesktopOverviewIdentity::admits(origin, origin, 1, true, membership, membership));
    EXPECT_FALSE(DesktopOverviewIdentity::admits(origin, origin, 1, false, membership, membership));
    DesktopSelectionState overview = origin;
    overview.current = 12;
    EXPECT_FALSE(DesktopOverviewIdentity::admits(origin, overview, 1, true, membership, membership));
    origin.current = 11;  // the overview was opened from a full-screen Space
    EXPECT_TRUE(DesktopOverviewIdentity::admits(origin, overview, 1, true, membership, membership));
    EXPECT_FALSE(DesktopOverviewIdentity::admits(origin, overview, 2, true, membership, membership));
    EXPECT_FALSE(DesktopOverviewIdentity::admits(origin, overview, 1, true, membership, {{kA, {12}}, {kB, {12}}}));
    overview.compatibility[12] = 9;
    EXPECT_FALSE(DesktopOverviewIdentity::admits(origin, overview, 1, true, membership, membership));
    overview = origin;
    std::swap(overview.spaces[0], overview.spaces[2]);
    EXPECT_FALSE(DesktopOverviewIdentity::admits(origin, overview, 1, true, membership, membership));
}

TEST(DesktopSelectionIdentityTest, NoWindowMovedAllowsWindowsToComeAndGo) {
    const Snapshot before{{Space{10, 1, true}, Space{12, 1, true}}, {{kA, {10}}, {kB, {12}}}};
    Snapshot after = before;
    after.membership.erase(kB);
    after.membership[Window{43, 7, 1}] = {10, 12};
    EXPECT_TRUE(DesktopSelectionIdentity::noWindowMoved(before, after));
    after.membership[kA] = {12};
    EXPECT_FALSE(DesktopSelectionIdentity::noWindowMoved(before, after));
}

TEST(DesktopSelectionErrorsTest, MessagesNameWhatHeld) {
    EXPECT_STREQ(DesktopSelectionPreparationDiagnostic("pre-arm-state", 10, 12, true, false, true, std::nullopt).what(),
                 "Desktop selection preparation held [pre-arm-state]: current 10->12, orderedSpacesSame=true, "
                 "descriptorSetSame=false, compatibilitySame=true, axListStable=not-sampled. No target selection was retried.");
    EXPECT_NE(std::string(DesktopSelectionPreparationDiagnostic("mission-control-open", 1, 1, false, true, false, false).what())
                  .find("orderedSpacesSame=false, descriptorSetSame=true, compatibilitySame=false, axListStable=false."),
              std::string::npos);
    const NativeDesktopCensusFailure failure(std::string(1100, 'p'), "tag stayed", 10, 12, true);
    EXPECT_EQ(failure.primary(), std::string(1024, 'p'));
    EXPECT_EQ(std::string(failure.what()), "Desktop census held: primary=[" + std::string(1024, 'p') +
                                               "]; cleanup=[tag stayed]; original=10, current=12, selectionUnknown=true. "
                                               "Preserve journals; no selection was replayed.");
}

}  // namespace
