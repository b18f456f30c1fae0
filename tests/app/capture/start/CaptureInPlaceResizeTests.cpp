#include <gtest/gtest.h>

#include <functional>

#include "native/App/capture/start/CaptureInPlaceResize.h"

namespace vantoro {
namespace {

// A running virtual display at scale 2 asked again for a virtual display at scale 2.
CaptureInPlaceResize resizable() {
    CaptureInPlaceResize facts;
    facts.streamsOnVirtualDisplay = true;
    facts.desktopScale = 2;
    facts.readRequest({{"virtual", true}, {"scale", 2}, {"width", 1170}, {"height", 2532}});
    return facts;
}

TEST(CaptureInPlaceResizeTest, OnlyAPlainVirtualRequestAtTheSameScaleResizesInPlace) {
    ASSERT_TRUE(resizable().resizesInPlace());
    struct Case {
        const char* name;
        std::function<void(CaptureInPlaceResize&)> change;
    };
    const Case blockers[] = {
        {"no virtual display streams", [](auto& f) { f.streamsOnVirtualDisplay = false; }},
        {"a CapCut refresh", [](auto& f) { f.capCutRefreshActive = true; }},
        {"full screen involved", [](auto& f) { f.fullscreenInvolved = true; }},
        {"the source left full screen", [](auto& f) { f.sourceLeftFullScreen = true; }},
        {"a held stop failure", [](auto& f) { f.stopFailureHeld = true; }},
        {"a compatibility app in front", [](auto& f) { f.frontmostCompatibilityApp = true; }},
        {"a compatibility app in full screen", [](auto& f) { f.recordedFullscreenCompatibilityApp = true; }},
        {"another scale", [](auto& f) { f.desktopScale = 1; }},
        {"a fresh session", [](auto& f) { f.occasion.freshSession = true; }},
        {"applications to prepare", [](auto& f) { f.occasion.prepareApplications = true; }},
        {"a canvas intent", [](auto& f) { f.occasion.hasCanvasIntent = true; }},
        {"a fit being restored", [](auto& f) { f.occasion.restoringFit = true; }},
        {"no scale asked for",
         [](auto& f) {
             f.readRequest({{"virtual", true}});
         }},
        {"a scale of 2.0",
         [](auto& f) {
             f.readRequest({{"virtual", true}, {"scale", 2.0}});
         }},
        {"virtual as a string",
         [](auto& f) {
             f.readRequest({{"virtual", "true"}, {"scale", 2}});
         }},
        {"no virtual display asked for",
         [](auto& f) {
             f.readRequest({{"virtual", false}, {"scale", 2}});
         }},
    };
    for (const auto& blocker : blockers) {
        CaptureInPlaceResize facts = resizable();
        blocker.change(facts);
        EXPECT_FALSE(facts.resizesInPlace()) << blocker.name;
    }
}

TEST(CaptureInPlaceResizeTest, TheRequestGivesItsScaleAndVirtualFlagOnlyWithTheirOwnTypes) {
    CaptureInPlaceResize facts;
    facts.readRequest({{"virtual", 1}, {"scale", "2"}});
    EXPECT_EQ(facts.requestedScale, 0);
    EXPECT_FALSE(facts.requestedVirtual);
    facts.readRequest({{"virtual", true}, {"scale", 1}});
    EXPECT_EQ(facts.requestedScale, 1);
    EXPECT_TRUE(facts.requestedVirtual);
}

}  // namespace
}  // namespace vantoro
