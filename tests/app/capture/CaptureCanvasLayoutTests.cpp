#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "native/App/activelayout/ActiveCanvasLayoutProbe.h"
#include "native/App/capture/CaptureController.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/support/SimScenario.h"

namespace vantoro {
namespace {

using Reason = SourceOverflowBaseline::Reason;
using testing::LayoutMac;

constexpr uint32_t kDisplay = LayoutMac::kDisplay;
constexpr platform::Rect kViewport{0, 0, 1512, 982};

// A capture of display 1 showing an editor whose palette reaches 200
// points beyond the right edge.
class CaptureCanvasLayoutTest : public testing::CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        mac_.emplace(simulatedMac());
        const int32_t pid = mac_->addApp("Editor");
        palette = mac_->change([&](sim::SimState& state) {
            return testing::SimScenario::addWindow(state, pid, {state.display(kDisplay)->currentSpace}, {1312, 300, 400, 300},
                                                   "AXFloatingWindow");
        });
        main = mac_->openWindow(pid, {200, 150, 800, 600});
        mac_->focus(main);
        uuid = mac_->change([](sim::SimState& state) { return state.display(kDisplay)->uuid; });
        capture().geometry().showStream(kDisplay, {}, {});
        layout = ActiveCanvasLayoutProbe::sample(kDisplay, 1512, 982, std::nullopt);
    }

    // The baseline the capture start makes for the capture now running.
    void recordBaseline() {
        SourceOverflowBaseline baseline(
            {kDisplay, uuid, main, layout.pid, layout.birth, layout.space, capture().generationForTesting(), 0}, layout,
            kViewport);
        capture().sourceOverflowForTesting().emplace(
            baseline, SourceOverflowBaseline::LiveScope{capture().generationForTesting(), kDisplay, uuid, kDisplay, uuid});
    }

    uint32_t palette = 0;
    uint32_t main = 0;
    std::string uuid;
    ActiveCanvasLayout layout;

private:
    std::optional<LayoutMac> mac_;
};

TEST_F(CaptureCanvasLayoutTest, JudgesStrictlyWithoutABaseline) {
    const auto decision = capture().canvasLayoutDecision(layout, 0);
    EXPECT_EQ(decision.reason, Reason::unallowedOverflow);
    EXPECT_EQ(decision.window, palette);
}

TEST_F(CaptureCanvasLayoutTest, JudgesAgainstTheBaselineOnlyWhileItsCaptureRuns) {
    const auto stream = openStream({}, false);
    recordBaseline();
    const uint64_t epoch = capture().windows().interactionRevision();
    const auto accepted = capture().canvasLayoutDecision(layout, epoch);
    EXPECT_EQ(accepted, (SourceOverflowBaseline::Decision{true, 1, 0, Reason::accepted, 0, 0}));

    capture().noteUserInteraction();
    EXPECT_EQ(capture().canvasLayoutDecision(layout, epoch), SourceOverflowBaseline::Decision::refused(Reason::scope, main))
        << "local input since the sample";

    const auto replacement = openStream({}, false);
    EXPECT_EQ(capture().canvasLayoutDecision(layout, capture().windows().interactionRevision()).reason, Reason::scope)
        << "another capture generation";
}

TEST_F(CaptureCanvasLayoutTest, KeepsTheLatestReadingAsGeometryEvidence) {
    capture().noteCanvasLayout(layout, SourceOverflowBaseline::Decision{true, 1, 0, Reason::accepted, 0, 0});
    const auto evidence = capture().geometry().metadata().at("activeLayout");
    EXPECT_EQ(evidence.at("window"), main);
    EXPECT_EQ(evidence.at("contained"), false);
    EXPECT_EQ(evidence.at("originalOverflowWindowsRetained"), 1);
    capture().noteCanvasLayout(layout, std::nullopt);
    EXPECT_FALSE(capture().geometry().metadata().at("activeLayout").contains("sourceVisibilityPreserved"));
}

}  // namespace
}  // namespace vantoro
