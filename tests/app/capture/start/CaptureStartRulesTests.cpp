#include <exception>

#include <gtest/gtest.h>

#include "native/App/capture/input/LocalInputYield.h"
#include "native/App/capture/start/CaptureCanvasRequest.h"
#include "native/App/capture/start/CaptureStartPhysicalFallback.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

TEST(CaptureStartRulesTest, TheCanvasRequestIsClampedLimitedAndAligned) {
    struct Case {
        json request;
        CaptureCanvasRequest expected;
    };
    const std::vector<Case> cases{
        {json::object(), {1920, 1080, 1, false}},
        {{{"width", 4000}, {"height", 3000}}, {2764, 2160, 1, false}},
        {{{"width", 4000}, {"height", 3000}, {"scale", 2}}, {2764, 2160, 2, false}},
        {{{"width", 2559}, {"height", 1439}, {"scale", 2}}, {2556, 1436, 2, false}},
        {{{"width", 2559}, {"height", 1439}}, {2558, 1438, 1, false}},
        {{{"width", 100}, {"height", 100}, {"scale", 3}}, {640, 360, 1, false}},
        {{{"width", 1170}, {"height", 2532}, {"scale", 2}, {"virtual", true}}, {1168, 2532, 2, true}},
        {{{"width", "1170"}, {"virtual", "true"}}, {1920, 1080, 1, false}},
        {json::array(), {1920, 1080, 1, false}},
    };
    for (const auto& test : cases) EXPECT_EQ(CaptureCanvasRequest::from(test.request), test.expected) << test.request.dump();
}

TEST(CaptureStartRulesTest, OnlyClicksDragsModifiedKeysAndNavigationKeysAreTheOwnerTakingOver) {
    struct Case {
        platform::InputEvent event;
        bool interaction;
    };
    const std::vector<Case> cases{
        {{1, 0, 0, 0, 0}, true},           // left mouse down
        {{6, 0, 0, 0, 0}, true},           // left mouse dragged
        {{22, 0, 0, 0, 0}, false},         // scroll wheel
        {{10, 0, 0, 0, 0}, false},         // the letter A
        {{10, 0, 0, 36, 0}, false},        // Return
        {{10, 0, 0, 49, 0x20000}, false},  // Space with shift
        {{10, 0, 0, 53, 0}, true},         // Escape
        {{10, 0, 0, 126, 0}, true},        // up arrow
        {{10, 0, 0, 111, 0}, true},        // F12
        {{10, 0, 0, 0, 0x100000}, true},   // command-A
        {{10, 0, 0, 8, 0x40000}, true},    // control-C
    };
    for (const auto& test : cases) {
        EXPECT_EQ(LocalInputYield::isInteraction(test.event), test.interaction)
            << "type " << test.event.type << " key " << test.event.keyCode;
    }
}

TEST(CaptureStartRulesTest, OnlyCancellationCountsAsGivingWayToLocalInput) {
    EXPECT_TRUE(CaptureStartPhysicalFallback::cancelledByLocalInput(std::make_exception_ptr(platform::CancellationError())));
    EXPECT_TRUE(CaptureStartPhysicalFallback::cancelledByLocalInput(
        std::make_exception_ptr(NativeSpaceFailure(NativeSpaceFailure::Case::cancelled))));
    EXPECT_FALSE(CaptureStartPhysicalFallback::cancelledByLocalInput(
        std::make_exception_ptr(NativeSpaceFailure(NativeSpaceFailure::Case::identityChanged))));
    EXPECT_FALSE(CaptureStartPhysicalFallback::cancelledByLocalInput(std::make_exception_ptr(std::runtime_error("other"))));
}

}  // namespace
}  // namespace vantoro::testing
