#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/input/InputController.h"
#include "native/App/input/NativeMagnificationEvent.h"
#include "platform/types/EventField.h"
#include "platform/mac/SyntheticEvents.h"
#include "platform/machine/GestureRecord.h"
#include "platform/sim/SimState.h"
#include "tests/support/VantoroTest.h"

using nlohmann::json;
using vantoro::input::InputController;
using vantoro::input::ScrollState;
using vantoro::platform::EventType;
using vantoro::platform::SyntheticEvent;
namespace EventField = vantoro::platform::EventField;
namespace NativeMagnificationEvent = vantoro::input::NativeMagnificationEvent;

namespace {

class ScrollAndPinchTest : public vantoro::testing::VantoroTest {
protected:
    InputController::Operations collecting() {
        InputController::Operations operations;
        operations.authorized = [] { return true; };
        operations.post = [this](SyntheticEvent event) { posted.push_back(std::move(event)); };
        return operations;
    }
    void fault(const std::string& operation) {
        simulatedMac().transact([&](vantoro::sim::SimState& state) {
            state.addFault({operation, 0, 1, vantoro::sim::FaultEffect::fail, nullptr});
        });
    }
    // (scroll phase, momentum phase, vertical amount) of each posted scroll.
    std::vector<std::tuple<int64_t, int64_t, int32_t>> scrolls() const {
        std::vector<std::tuple<int64_t, int64_t, int32_t>> result;
        for (const auto& event : posted) {
            if (event.type == EventType::scrollWheel) {
                result.emplace_back(event.integerField(EventField::scrollPhase), event.integerField(EventField::momentumPhase),
                                    event.wheel1);
            }
        }
        return result;
    }

    std::vector<SyntheticEvent> posted;
};

TEST_F(ScrollAndPinchTest, PlainScrollsCarryRemaindersAndAreLimited) {
    struct Case {
        json message;
        std::vector<int32_t> vertical;
    };
    const std::vector<Case> cases{
        {{{"type", "wheel"}, {"dy", 5000}}, {-2000}},
        {{{"type", "wheel"}, {"dy", -0.5}, {"dx", 2.5}}, {}},  // horizontal -2 only
        {{{"type", "wheel"}, {"unit", "viewport"}, {"dy", 0.5}}, {-491}},
        {{{"type", "wheel"}, {"unit", "viewport"}, {"dy", 1.5}}, {}},
        {{{"type", "wheel"}, {"unit", "pages"}, {"dy", 1}}, {}},
        {{{"type", "wheel"}, {"dy", true}}, {}},  // not a number: 0, and nothing to post
    };
    for (const auto& scrollCase : cases) {
        InputController controller(collecting());
        posted.clear();
        controller.apply(scrollCase.message);
        std::vector<int32_t> vertical;
        for (const auto& event : posted) {
            if (event.wheel1 != 0) vertical.push_back(event.wheel1);
        }
        EXPECT_EQ(vertical, scrollCase.vertical) << scrollCase.message.dump();
    }

    InputController controller(collecting());
    posted.clear();
    for (int i = 0; i < 3; ++i) controller.apply({{"type", "wheel"}, {"dy", 0.4}});
    EXPECT_EQ(scrolls(), (std::vector<std::tuple<int64_t, int64_t, int32_t>>{{0, 0, -1}}));
    controller.apply({{"type", "wheel"}, {"dy", 0.8}});
    EXPECT_EQ(std::get<2>(scrolls().back()), -1) << "the remainder -0.2 carried";
}

TEST_F(ScrollAndPinchTest, PhasesFollowTheGestureStateAndStayWhereTheTouchBegan) {
    InputController controller(collecting());
    controller.apply({{"type", "wheel"}, {"phase", "changed"}, {"dy", 4}});
    EXPECT_TRUE(posted.empty()) << "changed without a began";
    controller.apply({{"type", "move"}, {"x", 0.1}, {"y", 0.1}});
    controller.apply({{"type", "wheel"}, {"phase", "began"}, {"dy", 4}});
    controller.apply({{"type", "wheel"}, {"phase", "began"}, {"dy", 4}});
    controller.apply({{"type", "move"}, {"x", 0.9}, {"y", 0.9}});
    controller.apply({{"type", "wheel"}, {"phase", "ended"}});
    EXPECT_EQ(controller.scrollState(), ScrollState::awaitingMomentum);
    controller.apply({{"type", "wheel"}, {"momentum", "began"}, {"dy", 3}});
    controller.apply({{"type", "wheel"}, {"momentum", "changed"}, {"dy", 2}});
    controller.apply({{"type", "wheel"}, {"momentum", "changed"}, {"dy", 1}});
    controller.apply({{"type", "wheel"}, {"momentum", "ended"}});
    EXPECT_EQ(scrolls(), (std::vector<std::tuple<int64_t, int64_t, int32_t>>{
                             {1, 0, -4}, {8, 0, 0}, {1, 0, -4}, {4, 0, 0}, {0, 1, -3}, {0, 2, -2}, {0, 2, -1}, {0, 3, 0}}));
    for (const auto& event : posted) {
        if (event.type != EventType::scrollWheel) continue;
        EXPECT_NEAR(event.location.x, 151.1, 1e-9);
        EXPECT_NEAR(event.location.y, 98.1, 1e-9);
    }
    EXPECT_EQ(controller.scrollState(), ScrollState::idle);

    posted.clear();
    controller.apply({{"type", "wheel"}, {"momentum", "began"}, {"dy", 3}});
    controller.apply({{"type", "wheel"}, {"phase", "began"}, {"dy", 1}});
    controller.apply({{"type", "release"}});
    EXPECT_EQ(scrolls(), (std::vector<std::tuple<int64_t, int64_t, int32_t>>{{1, 0, -1}, {8, 0, 0}}))
        << "a momentum without an ended touch is ignored; a release cancels the touch";
}

TEST_F(ScrollAndPinchTest, APinchOpensOnlyWhenNothingIsHeldAndClosesOnOtherInput) {
    InputController controller(collecting());
    const json began{{"type", "magnify"}, {"phase", "began"}, {"delta", 0}};
    controller.apply({{"type", "key"}, {"code", "KeyA"}, {"down", true}});
    controller.apply(began);
    EXPECT_FALSE(controller.pinchOpen()) << "a key is held";
    controller.apply({{"type", "key"}, {"code", "KeyA"}, {"down", false}});
    controller.apply({{"type", "magnify"}, {"phase", "changed"}, {"delta", 0.1}});
    controller.apply({{"type", "magnify"}, {"phase", "began"}, {"delta", 0.1}});
    EXPECT_FALSE(controller.pinchOpen());
    controller.apply(began);
    ASSERT_TRUE(controller.pinchOpen());
    controller.apply({{"type", "magnify"}, {"phase", "changed"}, {"delta", 0.6}});
    const size_t open = posted.size();
    controller.apply({{"type", "key"}, {"code", "Numpad1"}, {"down", true}});
    EXPECT_FALSE(controller.pinchOpen());
    ASSERT_EQ(posted.size(), open + 1) << "only the cancel";
    const auto record = vantoro::sim::GestureRecord::decode(posted.back().gesture);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->phase, 8u);
    EXPECT_EQ(record->magnification, 0.0f);
}

TEST_F(ScrollAndPinchTest, MagnificationEventsAreMadeOnlyWhenTheyReadBackExactly) {
    const vantoro::platform::Point at{10, 20};
    const auto made = NativeMagnificationEvent::make(2, -0.3, at);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->type, EventType::gesture);
    EXPECT_EQ(made->location, at);
    const auto appKit = vantoro::platform::SyntheticEvents::appKitEvent(*made);
    ASSERT_TRUE(appKit);
    EXPECT_EQ(appKit->phase, 0x4u);
    EXPECT_NEAR(appKit->magnification, -0.3, 1e-6);

    EXPECT_FALSE(NativeMagnificationEvent::make(3, 0, at));
    EXPECT_FALSE(NativeMagnificationEvent::make(1, 0.1, at));
    EXPECT_FALSE(NativeMagnificationEvent::make(2, 0.51, at));
    EXPECT_FALSE(NativeMagnificationEvent::make(1, 0, {std::numeric_limits<double>::infinity(), 0}));
    for (const char* operation : {"createEvent", "eventCreateData", "eventCreateFromData", "appKitEvent"}) {
        fault(operation);
        EXPECT_FALSE(NativeMagnificationEvent::make(1, 0, at)) << operation;
    }

    InputController controller(collecting());
    fault("appKitEvent");
    controller.apply({{"type", "magnify"}, {"phase", "began"}, {"delta", 0}});
    EXPECT_FALSE(controller.pinchOpen()) << "a pinch that cannot be made is not opened";
    EXPECT_TRUE(posted.empty());
}

}  // namespace
