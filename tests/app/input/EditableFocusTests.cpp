#include <gtest/gtest.h>
#include <QThreadPool>
#include <nlohmann/json.hpp>

#include "native/App/input/ChromiumAccessibility.h"
#include "native/App/input/EditableFocus.h"
#include "platform/sim/InterfaceTree.h"
#include "platform/sim/SimState.h"
#include "tests/app/input/InterfaceScenario.h"
#include "tests/support/VantoroTest.h"

using nlohmann::json;
using vantoro::input::EditableClassification;
using vantoro::input::InspectMode;
using vantoro::input::RoleChainEnd;
using vantoro::sim::SimState;
using vantoro::testing::InterfaceScenario;
namespace EditableFocus = vantoro::input::EditableFocus;

namespace {

constexpr float kTimeout = 0.2f;

class EditableFocusTest : public vantoro::testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        scenario = simulatedMac().transact([](SimState& state) { return InterfaceScenario::build(state); });
    }
    void TearDown() override {
        // A tap switches its app's accessibility on in the background; let it
        // finish on this test's machine and leave the shared records empty.
        QThreadPool::globalInstance()->waitForDone();
        vantoro::input::ChromiumAccessibility::shared().restore();
        VantoroTest::TearDown();
    }
    void focus(const std::string& node) {
        simulatedMac().transact(
            [&](SimState& state) { vantoro::sim::InterfaceTree::record(state, scenario.pid).focused = node; });
    }
    void editElement(const std::string& node, const std::function<void(vantoro::sim::InterfaceElement&)>& change) {
        simulatedMac().transact([&](SimState& state) {
            for (auto& element : vantoro::sim::InterfaceTree::record(state, scenario.pid).elements) {
                if (element.node == node) change(element);
            }
        });
    }
    // The normalised point of a display point on the 1512 x 982 main display.
    static double nx(double x) { return x / 1511; }
    static double ny(double y) { return y / 981; }

    InterfaceScenario scenario;
};

TEST_F(EditableFocusTest, AFocusedTextFieldIsEditableAndASecureFieldOrButtonIsJudgedByRole) {
    const json answer = EditableFocus::focusedField(1, kTimeout);
    EXPECT_EQ(answer["editable"], true);
    EXPECT_NEAR(answer["rect"]["x"].get<double>(), 150.0 / 1512, 1e-12);
    EXPECT_NEAR(answer["rect"]["y"].get<double>(), 150.0 / 982, 1e-12);
    EXPECT_NEAR(answer["rect"]["width"].get<double>(), 300.0 / 1512, 1e-12);

    focus("password");
    EXPECT_EQ(EditableFocus::focusedField(1, kTimeout)["editable"], true)
        << "a password field is a text field: the viewer needs its keyboard there too";
    focus("ok");
    EXPECT_EQ(EditableFocus::focusedField(1, kTimeout), (json{{"editable", false}}));
    focus("");
    EXPECT_EQ(EditableFocus::focusedField(1, kTimeout), (json{{"editable", false}}));
}

TEST_F(EditableFocusTest, OnlyThePartOfTheFieldOnTheDisplayCounts) {
    editElement("field", [](auto& element) { element.frame = {1362, 150, 300, 30}; });
    const json half = EditableFocus::focusedField(1, kTimeout);
    EXPECT_NEAR(half["rect"]["width"].get<double>(), 150.0 / 1512, 1e-12);
    editElement("field", [](auto& element) { element.frame = {1600, 150, 300, 30}; });
    EXPECT_EQ(EditableFocus::focusedField(1, kTimeout), (json{{"editable", false}}));

    simulatedMac().transact([](SimState& state) { state.permissions.accessibility = false; });
    editElement("field", [](auto& element) { element.frame = {150, 150, 300, 30}; });
    EXPECT_EQ(EditableFocus::focusedField(1, kTimeout), (json{{"editable", false}}));
}

TEST_F(EditableFocusTest, AFocusedFieldAnswersForPointsAroundIt) {
    const double left = 150.0 / 1512, top = 150.0 / 982;
    EXPECT_TRUE(EditableFocus::focusedFieldContaining(1, left - 0.19, top - 0.11, kTimeout));
    EXPECT_EQ((*EditableFocus::focusedFieldContaining(1, left, top, kTimeout))["known"], true);
    EXPECT_FALSE(EditableFocus::focusedFieldContaining(1, left - 0.21, top, kTimeout));
    EXPECT_FALSE(EditableFocus::focusedFieldContaining(1, left, top + 0.5, kTimeout));
    EXPECT_EQ(EditableFocus::lastMissOffset(), std::lround((top - (top + 0.5)) * 1000));
}

TEST_F(EditableFocusTest, RoleChainsClassify) {
    struct Case {
        std::vector<std::string> roles;
        RoleChainEnd end;
        EditableClassification expected;
    };
    const std::vector<Case> cases{
        {{"AXButton", "AXGroup", "AXWindow"}, RoleChainEnd::boundary, {false, true, std::nullopt}},
        {{"AXButton", "AXGroup"}, RoleChainEnd::readFailed, {false, false, std::nullopt}},
        {{"AXStaticText", "AXTextArea"}, RoleChainEnd::lengthLimit, {true, true, 1}},
        {std::vector<std::string>(8, "AXGroup"), RoleChainEnd::lengthLimit, {false, false, std::nullopt}},
        {{"AXButton", "AXCustom", "AXWindow"}, RoleChainEnd::boundary, {false, false, std::nullopt}},
        {{"AXGroup", "AXWindow"}, RoleChainEnd::boundary, {false, false, std::nullopt}},
        {{}, RoleChainEnd::readFailed, {false, false, std::nullopt}},
    };
    for (const auto& chainCase : cases) {
        EXPECT_EQ(EditableFocus::classify(chainCase.roles, chainCase.end), chainCase.expected)
            << testing::PrintToString(chainCase.roles);
    }
}

TEST_F(EditableFocusTest, InspectFindsTheEditableElementUnderATapAndWhetherTheFocusIsThere) {
    const auto button = EditableFocus::inspect(1, nx(160), ny(260), InspectMode::focusMustContain, kTimeout);
    EXPECT_EQ(button, (json{{"editable", false}, {"known", true}}));
    const auto field = EditableFocus::inspect(1, nx(200), ny(160), InspectMode::focusMustContain, kTimeout);
    EXPECT_EQ(field["editable"], true);
    EXPECT_TRUE(field.contains("rect"));

    const auto notFocused = EditableFocus::inspect(1, nx(170), ny(315), InspectMode::focusMustContain, kTimeout);
    EXPECT_EQ(notFocused, (json{{"editable", false}, {"known", false}})) << "the text area under the tap lacks the focus";
    const auto hit = EditableFocus::inspect(1, nx(170), ny(315), InspectMode::hitTest, kTimeout);
    EXPECT_EQ(hit["editable"], true);
    EXPECT_NEAR(hit["rect"]["height"].get<double>(), 200.0 / 982, 1e-12);

    EXPECT_EQ(EditableFocus::inspect(1, nx(10), ny(900), InspectMode::hitTest, kTimeout),
              (json{{"editable", false}, {"known", false}}))
        << "nothing under the point";
}

TEST_F(EditableFocusTest, MissCodesDescribeWhatWasFound) {
    EXPECT_EQ(EditableFocus::roleCode(std::nullopt), 0);
    EXPECT_EQ(EditableFocus::roleCode("AXButton"), 8);
    EXPECT_EQ(EditableFocus::roleCode("AXSearchField"), 7);
    editElement("group", [](auto& element) { element.role = "AXWebArea"; });
    EXPECT_EQ(EditableFocus::missTrace(1, nx(120), ny(120), kTimeout), 140);
    simulatedMac().transact([](SimState& state) {
        vantoro::testing::SimScenario::addFault(state, "axAttribute", vantoro::sim::FaultEffect::fail);
        vantoro::testing::SimScenario::addFault(state, "axElementAtPosition", vantoro::sim::FaultEffect::fail);
    });
    EXPECT_EQ(EditableFocus::missTrace(1, nx(120), ny(120), kTimeout), 1001);
}

TEST_F(EditableFocusTest, MissEvidenceOfSafariWithAFocusedWebField) {
    simulatedMac().transact([&](SimState& state) {
        for (auto& app : state.apps) {
            if (app.pid == scenario.pid) app.bundleIdentifier = "com.apple.Safari";
        }
        auto& record = vantoro::sim::InterfaceTree::record(state, scenario.pid);
        record.elements[0].role = "AXWebArea";
        record.answers.push_back({0, "AXEditableAncestor", 0, json{{"node", "group"}}, "field"});
        record.answers.push_back({0, "AXSelectedTextRange", 0, "0-0", "field"});
    });
    EXPECT_EQ(EditableFocus::missEvidence(kTimeout), 415);
    const auto web = EditableFocus::focusedWebField(1, nx(200), ny(160), kTimeout);
    ASSERT_TRUE(web);
    EXPECT_EQ((*web)["known"], true);
    EXPECT_NEAR((*web)["rect"]["width"].get<double>(), 0.3, 1e-12);
}

TEST_F(EditableFocusTest, TheFrontmostWindowUnderAPointTellsWhetherItIsTheDock) {
    simulatedMac().transact([](SimState& state) {
        for (const auto& app : state.apps) {
            if (app.name != "Dock") continue;
            vantoro::sim::Window bar;
            bar.ownerPid = app.pid;
            bar.layer = 20;
            bar.frame = {300, 900, 900, 70};
            state.addWindow(bar);
        }
    });
    EXPECT_TRUE(EditableFocus::dockAt(1, nx(400), ny(920)));
    EXPECT_FALSE(EditableFocus::dockAt(1, nx(400), ny(400))) << "the editor's window";
    EXPECT_FALSE(EditableFocus::dockAt(1, nx(100), ny(920))) << "no window";
}

TEST_F(EditableFocusTest, AFieldOutsideWebContentIsNoWebField) {
    EXPECT_FALSE(EditableFocus::focusedWebField(1, std::nullopt, std::nullopt, kTimeout));
}

}  // namespace
