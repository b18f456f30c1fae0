#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/input/InputController.h"
#include "platform/types/EventField.h"
#include "platform/types/EventFlags.h"
#include "platform/mac/SyntheticEvents.h"
#include "platform/sim/SimState.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

using nlohmann::json;
using vantoro::input::CommitResult;
using vantoro::input::InputController;
using vantoro::input::NativeVideoContentMapping;
using vantoro::platform::EventType;
using vantoro::platform::SyntheticEvent;
namespace EventField = vantoro::platform::EventField;
namespace EventFlags = vantoro::platform::EventFlags;

namespace {

// A controller whose events are collected instead of posted, on the
// simulated Mac's main display (1512 x 982 points).
class InputControllerTest : public vantoro::testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        simulatedMac().transact([](vantoro::sim::SimState& state) { state.permissions.accessibility = true; });
    }

    InputController::Operations collecting() {
        InputController::Operations operations;
        operations.authorized = [this] { return authorized; };
        operations.post = [this](SyntheticEvent event) { posted.push_back(std::move(event)); };
        operations.doubleClickInterval = [] { return 0.5; };
        operations.writeClipboard = [this](const std::string& text) {
            clipboard = text;
            return clipboardWorks;
        };
        operations.systemAction = [this](vantoro::input::SystemAction action) {
            actions.push_back(action);
            InputController::openSystemApplication(action);
        };
        return operations;
    }

    void press(InputController& controller, int button, bool down) {
        controller.apply({{"type", "button"}, {"button", button}, {"down", down}});
    }
    std::vector<int64_t> clickStates() const {
        std::vector<int64_t> states;
        for (const auto& event : posted) states.push_back(event.integerField(EventField::clickState));
        return states;
    }

    bool authorized = true;
    bool clipboardWorks = true;
    std::string clipboard;
    std::vector<SyntheticEvent> posted;
    std::vector<vantoro::input::SystemAction> actions;
};

TEST_F(InputControllerTest, PressesCountUpToThreeWithinTheIntervalAndSlop) {
    InputController controller(collecting());
    controller.apply({{"type", "move"}, {"x", 0.5}, {"y", 0.5}});
    posted.clear();
    for (int i = 0; i < 4; ++i) press(controller, 0, true);
    press(controller, 2, true);  // another button starts again
    press(controller, 2, false);
    EXPECT_EQ(clickStates(), (std::vector<int64_t>{1, 2, 3, 3, 1, 1}));
    EXPECT_EQ(posted[5].type, EventType::rightMouseUp);

    posted.clear();
    clock().advance(std::chrono::milliseconds(600));  // past the interval
    press(controller, 2, true);
    controller.apply({{"type", "button"}, {"button", 1}, {"down", false}});  // not held: still an up event
    EXPECT_EQ(clickStates(), (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(posted[1].type, EventType::otherMouseUp);
}

TEST_F(InputControllerTest, ADragBeyondFivePointsEndsMultiClickCounting) {
    InputController controller(collecting());
    controller.apply({{"type", "move"}, {"x", 0.5}, {"y", 0.5}});
    press(controller, 0, true);
    controller.apply({{"type", "move"}, {"x", 0.502}, {"y", 0.5}});  // about 3 points: still a click
    press(controller, 0, false);
    press(controller, 0, true);
    EXPECT_EQ(posted.back().integerField(EventField::clickState), 2);
    controller.apply({{"type", "move"}, {"x", 0.6}, {"y", 0.5}});
    EXPECT_EQ(posted.back().type, EventType::leftMouseDragged);
    press(controller, 0, false);
    EXPECT_EQ(posted.back().integerField(EventField::clickState), 2) << "a release carries its press's count";
    press(controller, 0, true);
    EXPECT_EQ(posted.back().integerField(EventField::clickState), 1);
}

TEST_F(InputControllerTest, HeldModifiersFlagKeyMouseAndScrollEvents) {
    InputController controller(collecting());
    controller.apply({{"type", "key"}, {"code", "CapsLock"}, {"down", true}});
    controller.apply({{"type", "key"}, {"code", "ShiftLeft"}, {"down", true}});
    controller.apply({{"type", "key"}, {"code", "ControlRight"}, {"down", true}});
    controller.apply({{"type", "key"}, {"code", "KeyA"}, {"down", true}});
    EXPECT_EQ(posted.back().keyCode, 0);
    EXPECT_EQ(posted.back().flags, EventFlags::shift | EventFlags::control);
    controller.apply({{"type", "move"}, {"x", 0.1}, {"y", 0.1}});
    controller.apply({{"type", "wheel"}, {"dy", 3}});
    EXPECT_EQ(posted[posted.size() - 2].flags, EventFlags::shift | EventFlags::control);
    EXPECT_EQ(posted.back().flags, EventFlags::shift | EventFlags::control);
    controller.apply({{"type", "key"}, {"code", "ShiftLeft"}, {"down", false}});
    controller.apply({{"type", "key"}, {"code", "ArrowLeft"}, {"down", true}});
    EXPECT_EQ(posted.back().flags, EventFlags::control | EventFlags::numericPad | EventFlags::secondaryFunction)
        << "the arrow keeps the bits the system set, and only those";
}

TEST_F(InputControllerTest, ReleaseLetsGoOfKeysInOrderThenButtons) {
    InputController controller(collecting());
    controller.apply({{"type", "key"}, {"code", "ShiftLeft"}, {"down", true}});
    controller.apply({{"type", "key"}, {"code", "MetaLeft"}, {"down", true}});
    press(controller, 0, true);
    press(controller, 2, true);
    posted.clear();
    controller.apply({{"type", "release"}, {"preserveClicks", true}});
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].keyCode, 55);
    EXPECT_EQ(posted[0].flags, EventFlags::shift) << "the keys still held";
    EXPECT_EQ(posted[1].keyCode, 56);
    EXPECT_EQ(posted[1].flags, 0u);
    EXPECT_EQ(posted[2].type, EventType::leftMouseUp);
    EXPECT_EQ(posted[3].type, EventType::rightMouseUp);
    EXPECT_EQ(posted[3].integerField(EventField::clickState), 0);
    EXPECT_TRUE(controller.lastClick().has_value()) << "preserveClicks keeps the count";
    controller.apply({{"type", "release"}, {"preserveClicks", "yes"}});
    EXPECT_FALSE(controller.lastClick().has_value());
}

TEST_F(InputControllerTest, TextIsTypedOneCharacterAtATimeUpToTheLimit) {
    InputController controller(collecting());
    controller.apply({{"type", "text"}, {"text", std::string(4097, 'a')}});
    EXPECT_TRUE(posted.empty());
    controller.apply({{"type", "text"}, {"text", std::string(4096, 'a')}});
    EXPECT_EQ(posted.size(), 2u * 4096);

    posted.clear();
    controller.apply({{"type", "text"}, {"text", "e\u0301\U0001F600"}});
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].text, u"e\u0301");
    EXPECT_EQ(posted[0].type, EventType::keyDown);
    EXPECT_EQ(posted[1].type, EventType::keyUp);
    EXPECT_EQ(posted[2].text, u"\U0001F600");
    EXPECT_EQ(posted[2].text.size(), 2u);
    EXPECT_EQ(posted[2].flags, 0u);
}

TEST_F(InputControllerTest, TypingStopsAtTheFirstCharacterThatCannotBeMade) {
    InputController controller(collecting());
    simulatedMac().transact([](vantoro::sim::SimState& state) {
        state.addFault({"createKeyboardEvent", 4, 1, vantoro::sim::FaultEffect::fail, nullptr});
    });
    controller.apply({{"type", "text"}, {"text", "abcd"}});
    EXPECT_EQ(posted.size(), 4u) << "a and b typed; c's down event failed, so nothing of c and nothing after";
}

TEST_F(InputControllerTest, CommitsAnswerWhatTookEffect) {
    InputController controller(collecting());
    const auto valid = [] { return true; };
    EXPECT_EQ(controller.commitClipboard("", valid), CommitResult::refused);
    EXPECT_EQ(controller.commitText("", valid), CommitResult::injected);
    EXPECT_EQ(controller.commitClipboard("x", [] { return false; }), CommitResult::refused);
    EXPECT_EQ(controller.commitClipboard(std::string(7500, 'a'), valid), CommitResult::refused) << "over 4,096 units";
    EXPECT_TRUE(posted.empty());

    controller.apply({{"type", "key"}, {"code", "ShiftLeft"}, {"down", true}});
    posted.clear();
    EXPECT_EQ(controller.commitClipboard("hello", valid), CommitResult::injected);
    EXPECT_EQ(clipboard, "hello");
    ASSERT_EQ(posted.size(), 3u) << "Shift released first";
    EXPECT_EQ(posted[1].keyCode, 9);
    EXPECT_EQ(posted[1].flags, EventFlags::command);
    EXPECT_EQ(posted[2].type, EventType::keyUp);
    EXPECT_EQ(posted[2].flags, 0u);

    clipboardWorks = false;
    EXPECT_EQ(controller.commitClipboard("hello", valid), CommitResult::unknown);

    posted.clear();
    int checks = 0;
    EXPECT_EQ(controller.commitText("abc", [&] { return ++checks <= 2; }), CommitResult::unknown);
    EXPECT_EQ(posted.size(), 2u) << "a typed before the commit stopped being valid";
}

TEST_F(InputControllerTest, ClipboardLimitsCountUtf16UnitsAndUtf8Bytes) {
    InputController controller(collecting());
    const auto valid = [] { return true; };
    std::string threeByteCharacters;
    for (int i = 0; i < 3667; ++i) threeByteCharacters += "\u20AC";  // 3,667 units, 11,001 bytes
    EXPECT_EQ(controller.commitClipboard(threeByteCharacters, valid), CommitResult::refused);
    EXPECT_EQ(controller.commitClipboard(threeByteCharacters.substr(3), valid), CommitResult::injected);
    EXPECT_EQ(controller.commitText(std::string(4097, 'a'), valid), CommitResult::refused);
}

TEST_F(InputControllerTest, PointerOutsideTheUnitSquareStaysWhereItWas) {
    InputController controller(collecting());
    controller.apply({{"type", "move"}, {"x", 1.0}, {"y", 0.0}});
    EXPECT_EQ(posted.back().location, (vantoro::platform::Point{1511, 0}));
    controller.apply({{"type", "button"}, {"button", 0}, {"down", true}, {"x", 1.2}, {"y", 0.5}});
    EXPECT_EQ(posted.back().location, (vantoro::platform::Point{1511, 0}));
    controller.apply({{"type", "move"}, {"x", 0.5}, {"y", true}});
    EXPECT_EQ(controller.location(), (vantoro::platform::Point{1511, 0}));
}

TEST_F(InputControllerTest, LetterboxedVideoMapsBackToTheSource) {
    const auto mapping = NativeVideoContentMapping::make(1000, 500, 1000, 1000);
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->sourcePoint(0.5, 0.25), (vantoro::platform::Point{0.5, 0}));
    EXPECT_EQ(mapping->sourcePoint(0.5, 0.75), (vantoro::platform::Point{0.5, 1}));
    EXPECT_EQ(mapping->sourcePoint(0.5, 0.5), (vantoro::platform::Point{0.5, 0.5}));
    EXPECT_FALSE(mapping->sourcePoint(1.5, 0.5));
    EXPECT_FALSE(NativeVideoContentMapping::make(0, 500, 1000, 1000));
    EXPECT_FALSE(NativeVideoContentMapping::make(1000, 500, 1000, 1'000'001));

    InputController controller(collecting());
    controller.captureMapping = mapping;
    controller.apply({{"type", "move"}, {"x", 0.5}, {"y", 0.1}});
    EXPECT_EQ(posted.back().location, (vantoro::platform::Point{755.5, 0}));
}

TEST_F(InputControllerTest, MissionControlOpensAndThePointerGoesToTheTopMiddleLater) {
    InputController controller(collecting());
    controller.apply({{"type", "key"}, {"code", "KeyA"}, {"down", true}});
    controller.apply({{"type", "system"}, {"action", "mission-control"}});
    EXPECT_TRUE(controller.heldKeys().empty()) << "held input is released first";
    EXPECT_TRUE(simulatedMac().read().missionControl.shown);
    const size_t before = posted.size();
    vantoro::testing::runTask(clock().pause(std::chrono::seconds(1)));
    ASSERT_EQ(posted.size(), before + 1);
    EXPECT_EQ(posted.back().type, EventType::mouseMoved);
    EXPECT_DOUBLE_EQ(posted.back().location.x, 756);
    EXPECT_DOUBLE_EQ(posted.back().location.y, 982 * 0.03);

    controller.apply({{"type", "system"}, {"action", "applications"}});
    controller.apply({{"type", "system"}, {"action", "dock"}});
    EXPECT_EQ(actions.size(), 2u) << "the launcher is asked for; an unknown action is not";
}

TEST_F(InputControllerTest, WithoutTrustOnlyButtonMessagesReachTheDiagnostic) {
    authorized = false;
    InputController controller(collecting());
    std::vector<std::tuple<int64_t, bool, bool>> diagnosed;
    controller.buttonDiagnostic = [&](int64_t button, bool down, bool wasPosted) {
        diagnosed.emplace_back(button, down, wasPosted);
    };
    controller.apply({{"type", "key"}, {"code", "KeyA"}, {"down", true}});
    controller.apply({{"type", "button"}, {"button", 2}, {"down", true}});
    controller.apply({{"type", "button"}, {"button", 5}, {"down", true}});
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(controller.heldKeys().empty());
    EXPECT_TRUE(controller.heldButtons().empty());
    EXPECT_EQ(diagnosed, (std::vector<std::tuple<int64_t, bool, bool>>{{2, true, false}}));

    authorized = true;
    simulatedMac().transact([](vantoro::sim::SimState& state) {
        state.addFault({"createMouseEvent", 0, 1, vantoro::sim::FaultEffect::fail, nullptr});
    });
    controller.apply({{"type", "button"}, {"button", 0}, {"down", true}});
    EXPECT_EQ(diagnosed.back(), (std::tuple<int64_t, bool, bool>{0, true, false}));
    EXPECT_EQ(controller.heldButtons().count(0), 1u) << "the held set is updated all the same";
}

}  // namespace
