#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/types/AXError.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/Workspace.h"
#include "platform/sim/Commands.h"
#include "platform/sim/MissionControlTree.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using platform::AXUIElement;
namespace AXError = platform::AXError;
namespace Accessibility = platform::Accessibility;

namespace {

class MissionControlTreeTest : public vantoro::testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        simulatedMac().transact([&](sim::SimState& state) {
            state.permissions.accessibility = true;
            for (const auto& app : state.apps) {
                if (sim::MissionControlTree::isDock(app)) dock = app.pid;
            }
            desktops = vantoro::testing::SimScenario::spacesOf(state, 1);
        });
        ASSERT_NE(dock, 0);
    }

    void command(nlohmann::json command) {
        simulatedMac().transact([&](sim::SimState& state) { sim::Commands::run(state, command); });
    }
    void openOverview() { vantoro::testing::runTask(platform::Workspace::openApplication(sim::MissionControlTree::kApplicationPath, {false})); }
    bool shown() { return simulatedMac().read().missionControl.shown; }

    std::vector<AXUIElement> childrenOf(const AXUIElement& element) {
        const auto answer = Accessibility::copyAttributeValue(element, "AXChildren");
        EXPECT_EQ(answer.status, AXError::success);
        const auto* list = std::get_if<std::vector<AXUIElement>>(&answer.value);
        return list ? *list : std::vector<AXUIElement>{};
    }
    std::vector<std::string> namesOf(const std::vector<AXUIElement>& elements) {
        std::vector<std::string> names;
        for (const auto& element : elements) names.push_back(element.node());
        return names;
    }
    AXUIElement application() { return Accessibility::createApplication(dock); }
    // The Spaces list and the add button of display 1, read from the top of the tree.
    std::vector<AXUIElement> spacesBar() {
        const auto root = childrenOf(application()).back();
        return childrenOf(childrenOf(childrenOf(root).front()).front());
    }
    std::vector<AXUIElement> spaceButtons() { return childrenOf(spacesBar().front()); }

    int32_t dock = 0;
    std::vector<uint64_t> desktops;
};

TEST_F(MissionControlTreeTest, TheOverviewIsTheDocksTreeWhileShown) {
    EXPECT_EQ(namesOf(childrenOf(application())), std::vector<std::string>{"dock.list"});
    openOverview();
    ASSERT_TRUE(shown());
    const auto top = childrenOf(application());
    ASSERT_EQ(namesOf(top), (std::vector<std::string>{"dock.list", "mc"}));
    EXPECT_EQ(std::get<std::string>(Accessibility::copyAttributeValue(top[1], "AXIdentifier").value), "mc");
    EXPECT_EQ(Accessibility::copyAttributeValue(top[0], "AXIdentifier").status, AXError::noValue);

    const auto displays = childrenOf(top[1]);
    ASSERT_EQ(namesOf(displays), std::vector<std::string>{"mc.display/1"});
    EXPECT_EQ(std::get<double>(Accessibility::copyAttributeValue(displays[0], "AXDisplayID").value), 1.0);
    const auto bar = childrenOf(childrenOf(displays[0])[0]);
    EXPECT_EQ(namesOf(bar), (std::vector<std::string>{"mc.spaces.list/1", "mc.spaces.add/1"}));
    EXPECT_EQ(std::get<std::string>(Accessibility::copyAttributeValue(bar[1], "AXRole").value), "AXButton");
    EXPECT_EQ(std::get<std::vector<std::string>>(Accessibility::copyActionNames(bar[1]).value),
              std::vector<std::string>{"AXPress"});
    EXPECT_EQ(spaceButtons().size(), desktops.size());

    // Opening again toggles it closed; its elements are gone with it.
    openOverview();
    EXPECT_FALSE(shown());
    EXPECT_EQ(Accessibility::copyAttributeValue(bar[1], "AXRole").status, AXError::invalidUIElement);
}

TEST_F(MissionControlTreeTest, PressesAddADesktopOrSwitchToOne) {
    openOverview();
    const auto buttons = spaceButtons();
    const auto add = spacesBar()[1];
    ASSERT_EQ(Accessibility::performAction(add, "AXPress"), AXError::success);
    auto state = simulatedMac().read();
    ASSERT_EQ(state.display(1)->spaces.size(), desktops.size() + 1);
    EXPECT_EQ(state.display(1)->spaces.back().type, sim::SpaceType::ordinary);
    EXPECT_TRUE(state.missionControl.shown);
    EXPECT_EQ(Accessibility::performAction(add, "AXShowMenu"), AXError::actionUnsupported);

    ASSERT_EQ(Accessibility::performAction(buttons[1], "AXPress"), AXError::success);
    state = simulatedMac().read();
    EXPECT_EQ(state.display(1)->currentSpace, desktops[1]);
    EXPECT_FALSE(state.missionControl.shown);
    EXPECT_EQ(state.missionControl.presses,
              (std::vector<std::string>{"mc.spaces.add/1", "mc.space/" + std::to_string(desktops[1])}));
    // A button of a closed overview presses nothing.
    EXPECT_EQ(Accessibility::performAction(buttons[0], "AXPress"), AXError::invalidUIElement);
}

TEST_F(MissionControlTreeTest, InjectedBehaviourOfTheOverview) {
    // Late: shown at the third read of the Dock's children after the open.
    command({{"command", "missionControl"}, {"revealAfterReads", 3}});
    openOverview();
    EXPECT_EQ(childrenOf(application()).size(), 1u);
    EXPECT_EQ(childrenOf(application()).size(), 1u);
    EXPECT_EQ(childrenOf(application()).size(), 2u);

    // Volatile buttons are new objects at every read, standing for the same Space.
    command({{"command", "missionControl"}, {"volatileNodes", {"mc.space"}}});
    const auto first = spaceButtons();
    const auto second = spaceButtons();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(first[0].node(), second[0].node());
    EXPECT_FALSE(first[0] == second[0]);
    EXPECT_EQ(Accessibility::copyAttributeValue(first[0], "AXRole").status, AXError::invalidUIElement);

    // A misdirected, slow switch: the overview stays for two reads, then shows desktop 3.
    command({{"command", "missionControl"}, {"volatileNodes", nlohmann::json::array()}, {"pressLandsOn", desktops.back()},
             {"switchAfterReads", 2}});
    ASSERT_EQ(Accessibility::performAction(spaceButtons()[1], "AXPress"), AXError::success);
    EXPECT_TRUE(shown());
    childrenOf(application());
    EXPECT_EQ(simulatedMac().read().display(1)->currentSpace, desktops[0]);
    EXPECT_EQ(childrenOf(application()).size(), 1u);
    EXPECT_EQ(simulatedMac().read().display(1)->currentSpace, desktops.back());

    // An open that never shows anything.
    command({{"command", "missionControl"}, {"ignoresOpen", true}});
    openOverview();
    for (int read = 0; read < 5; ++read) EXPECT_EQ(childrenOf(application()).size(), 1u);
}

TEST_F(MissionControlTreeTest, NodeAnswersCanBeOverridden) {
    sim::AppAccessibility answers{dock};
    answers.answers.push_back({0, "AXChildren", AXError::success, {{{"node", "mc"}}, {{"node", "other"}}}, ""});
    answers.answers.push_back({0, "AXIdentifier", AXError::success, "mc", "other"});
    answers.answers.push_back({0, "AXActionNames", AXError::success, {"AXPress", "AXCancel"}, "other"});
    simulatedMac().transact([&](sim::SimState& state) { state.setAccessibility(answers); });
    const auto top = childrenOf(application());
    ASSERT_EQ(namesOf(top), (std::vector<std::string>{"mc", "other"}));
    EXPECT_EQ(std::get<std::string>(Accessibility::copyAttributeValue(top[1], "AXIdentifier").value), "mc");
    EXPECT_EQ(std::get<std::vector<std::string>>(Accessibility::copyActionNames(top[1]).value).size(), 2u);
    // Not shown: the model's own "mc" element answers nothing.
    EXPECT_EQ(Accessibility::copyAttributeValue(top[0], "AXIdentifier").status, AXError::invalidUIElement);
}

TEST_F(MissionControlTreeTest, AFailedOpenChangesNothing) {
    simulatedMac().transact([](sim::SimState& state) {
        vantoro::testing::SimScenario::addFault(state, "workspaceOpenApplication", sim::FaultEffect::fail, -600);
    });
    try {
        openOverview();
        FAIL() << "the open succeeded";
    } catch (const platform::WorkspaceError& error) {
        EXPECT_EQ(error.code(), -600);
    }
    EXPECT_FALSE(shown());
    EXPECT_THROW(vantoro::testing::runTask(platform::Workspace::openApplication("/Applications/Nothing.app", {false})),
                 platform::WorkspaceError);
}

}  // namespace
