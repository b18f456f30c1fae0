#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/types/AXError.h"
#include "platform/types/EventField.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/SyntheticEvents.h"
#include "platform/machine/EventData.h"
#include "platform/machine/GestureRecord.h"
#include "platform/sim/InterfaceTree.h"
#include "platform/sim/SyntheticEventTap.h"
#include "tests/support/SimScenario.h"
#include "tests/support/SimTool.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using platform::AXUIElement;
using platform::EventType;
using platform::SyntheticEvent;
namespace AXError = platform::AXError;
namespace Accessibility = platform::Accessibility;
namespace SyntheticEvents = platform::SyntheticEvents;

namespace {

// An app in front with a window holding an editable field, a password field
// and a button.
class SyntheticEventTapTest : public vantoro::testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        simulatedMac().transact([&](sim::SimState& state) {
            state.permissions.accessibility = true;
            pid = vantoro::testing::SimScenario::addApp(state, "Form");
            for (auto& app : state.apps) app.frontmost = app.pid == pid;
            window =
                vantoro::testing::SimScenario::addWindow(state, pid, {state.mainDisplay()->currentSpace}, {100, 100, 600, 400});
            sim::AppAccessibility record;
            record.pid = pid;
            record.elements.push_back(element("name", "AXTextField", {120, 120, 200, 30}, true, false));
            record.elements.push_back(element("secret", "AXTextField", {120, 160, 200, 30}, true, true));
            record.elements.push_back(element("go", "AXButton", {120, 200, 80, 30}, false, false));
            record.appAttributes["AXManualAccessibility"] = false;
            state.setAccessibility(record);
        });
    }

    sim::InterfaceElement element(std::string node, std::string role, platform::Rect frame, bool editable, bool secure) const {
        sim::InterfaceElement made;
        made.node = std::move(node);
        made.role = std::move(role);
        made.window = window;
        made.frame = frame;
        made.editable = editable;
        made.secure = secure;
        return made;
    }
    void click(double x, double y) {
        SyntheticEvents::post(*SyntheticEvents::createMouseEvent(EventType::leftMouseDown, {x, y}, platform::MouseButton::left));
        SyntheticEvents::post(*SyntheticEvents::createMouseEvent(EventType::leftMouseUp, {x, y}, platform::MouseButton::left));
    }
    void type(const std::u16string& text, uint16_t keyCode = 0) {
        auto down = SyntheticEvents::createKeyboardEvent(std::nullopt, keyCode, true);
        down->text = text;
        SyntheticEvents::post(*down);
    }
    std::string value(const std::string& node) const { return simulatedMac().read().appAccessibility(pid)->element(node)->value; }

    int32_t pid = 0;
    uint32_t window = 0;
};

TEST_F(SyntheticEventTapTest, AnEventSurvivesFlatteningAndATailOfAnyOtherShapeIsRefused) {
    auto event = *SyntheticEvents::createScrollWheelEvent(-3, 2);
    event.location = {10.5, 20.25};
    event.text = u"\U0001F600";
    event.setIntegerField(platform::EventField::scrollPhase, 2);
    auto bytes = *SyntheticEvents::createData(event);
    EXPECT_EQ(SyntheticEvents::createFromData(bytes), event);

    bytes.back() = 1;
    EXPECT_FALSE(SyntheticEvents::createFromData(bytes)) << "a tail that is not all zeros";
    bytes.resize(bytes.size() - sim::EventData::kTailBytes);
    EXPECT_FALSE(SyntheticEvents::createFromData(bytes)) << "no tail";
    auto blank = *SyntheticEvents::createEvent();
    blank.type = EventType::gesture;
    bytes = *SyntheticEvents::createData(blank);
    bytes.resize(bytes.size() - sim::EventData::kTailBytes);
    std::vector<uint8_t> record(sim::GestureRecord::kBytes, 0);
    record[1] = 0xC0;
    bytes.insert(bytes.end(), record.begin(), record.end());
    const auto gesture = SyntheticEvents::createFromData(bytes);
    ASSERT_TRUE(gesture);
    EXPECT_EQ(SyntheticEvents::appKitEvent(*gesture)->type, platform::AppKitEvent::kGesture)
        << "a record without the magnify fields is no magnify event";
}

TEST_F(SyntheticEventTapTest, PostingNeedsTrustAndMovesThePointer) {
    simulatedMac().transact([](sim::SimState& state) { state.permissions.accessibility = false; });
    click(150, 130);
    EXPECT_TRUE(simulatedMac().read().hid.log.empty());

    simulatedMac().transact([](sim::SimState& state) { state.permissions.accessibility = true; });
    auto moved = *SyntheticEvents::createMouseEvent(EventType::mouseMoved, {300, 40}, platform::MouseButton::left);
    moved.setIntegerField(platform::EventField::sourceUserData, 77);
    SyntheticEvents::post(moved);
    const auto state = simulatedMac().read();
    ASSERT_EQ(state.hid.log.size(), 1u);
    EXPECT_EQ(state.hid.log[0].userData, 77);
    EXPECT_EQ(state.hid.pointerX, 300);
    EXPECT_EQ(state.hid.pointerY, 40);
}

TEST_F(SyntheticEventTapTest, AClickFocusesAFieldAndKeysTypeIntoIt) {
    click(150, 130);
    type(u"h");
    type(u"e\u0301");
    type(u"", 51);
    type(u"y");
    EXPECT_EQ(value("name"), "hey");

    click(150, 210);  // the button takes no focus
    type(u"!");
    EXPECT_EQ(value("name"), "hey!");

    click(150, 170);
    type(u"pw");
    EXPECT_EQ(value("secret"), "pw");
    const auto focused = Accessibility::copyAttributeValue(Accessibility::createSystemWide(), "AXFocusedUIElement");
    ASSERT_EQ(focused.status, AXError::success);
    const auto& secret = std::get<AXUIElement>(focused.value);
    EXPECT_EQ(Accessibility::copyAttributeValue(secret, "AXSubrole").status, AXError::success);
    EXPECT_EQ(Accessibility::copyAttributeValue(secret, "AXValue").status, AXError::noValue) << "a password is never read back";
}

TEST_F(SyntheticEventTapTest, HitTestingFindsTheSmallestElementAndAppAttributesAreSwitchable) {
    const AXUIElement systemWide = Accessibility::createSystemWide();
    const auto button = Accessibility::copyElementAtPosition(systemWide, 130, 210);
    ASSERT_EQ(button.status, AXError::success);
    EXPECT_EQ(std::get<std::string>(Accessibility::copyAttributeValue(std::get<AXUIElement>(button.value), "AXRole").value),
              "AXButton");
    const auto onWindow = Accessibility::copyElementAtPosition(systemWide, 500, 400);
    EXPECT_EQ(std::get<AXUIElement>(onWindow.value).windowNumber(), window);
    EXPECT_EQ(Accessibility::copyElementAtPosition(systemWide, 10, 950).status, AXError::noValue);

    const AXUIElement app = Accessibility::createApplication(pid);
    EXPECT_EQ(Accessibility::setAttributeValue(app, "AXManualAccessibility", true), AXError::success);
    EXPECT_EQ(std::get<bool>(Accessibility::copyAttributeValue(app, "AXManualAccessibility").value), true);
    EXPECT_EQ(Accessibility::setAttributeValue(app, "AXEnhancedUserInterface", true), AXError::attributeUnsupported);
    EXPECT_EQ(Accessibility::copyAttributeValue(app, "AXEnhancedUserInterface").status, AXError::attributeUnsupported);
}

TEST_F(SyntheticEventTapTest, TheLogKeepsTheNewestEvents) {
    sim::SimState state = simulatedMac().read();
    const SyntheticEvent moved = *SyntheticEvents::createMouseEvent(EventType::mouseMoved, {1, 1}, platform::MouseButton::left);
    for (size_t i = 0; i <= sim::HidState::kLogLimit; ++i) sim::SyntheticEventTap::deliver(state, moved);
    ASSERT_EQ(state.hid.log.size(), sim::HidState::kLogLimit);
    EXPECT_EQ(state.hid.log.front().sequence, 2u);
    EXPECT_EQ(state.hid.log.back().sequence, sim::HidState::kLogLimit + 1);
}

TEST_F(SyntheticEventTapTest, TheToolPrintsAndClearsTheHidLog) {
    click(150, 130);
    const auto run = vantoro::testing::runSimTool({"hid-log", "--clear"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto newline = run.out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    const auto first = nlohmann::json::parse(run.out.substr(0, newline)).get<sim::PostedEvent>();
    EXPECT_EQ(first.type, static_cast<uint32_t>(EventType::leftMouseDown));
    EXPECT_EQ(first.x, 150);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
    EXPECT_TRUE(simulatedMac().read().hid.log.empty());
}

}  // namespace
