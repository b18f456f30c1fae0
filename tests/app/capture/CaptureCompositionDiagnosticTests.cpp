#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/MatchedCaptureProbe.h"
#include "native/App/diagnostics/NativeFullscreenCompositionProbe.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "tests/app/capture/CaptureStartFixture.h"
#include "tests/app/capture/CaptureStartRequests.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PinnedCapCutScene.h"

namespace vantoro::testing {
namespace {

namespace Probe = NativeFullscreenCompositionProbe;
using json = nlohmann::json;

constexpr platform::Rect kFullscreen{0, 0, 1512, 982};
constexpr platform::Rect kAuxiliary{200, 200, 400, 300};

// The capture probe's start onto the private display with the pinned CapCut
// in native fullscreen on its Space of display 1, in front, with one
// AXWindow/AXUnknown window of its own over the fullscreen window; the
// probe's target, arguments and recorder are set as the probe mode sets them.
class CaptureCompositionDiagnosticTest : public CaptureStartTest {
protected:
    void SetUp() override {
        CaptureStartTest::SetUp();
        // A fullscreen source keeps the private display for its own teardown.
        expectHeldStop = true;
        const auto& pins = Probe::pinnedSource();
        auxiliary =
            simulatedMac()
                .transact([](sim::SimState& state) { return PinnedCapCutScene::build(state, 1, kFullscreen, kAuxiliary); })
                .auxiliary;
        capture().setProcessArguments({"VantoroMac", "--probe-capture", "--native-spaces", "--retina-phone",
                                       "--probe-owned-fullscreen-only", std::to_string(pins.pid), std::to_string(pins.window),
                                       std::to_string(pins.birth), "--capture-file", "cap", "--matched-frames-dir",
                                       evidence().string(), "--probe-capcut-composition"});
        capture().localOwnedFullscreenProbe = LocalOwnedFullscreenProbe{Window{pins.window, pins.pid, pins.birth}};
        recorder = std::make_shared<MatchedCaptureProbe>(evidence());
    }
    std::filesystem::path evidence() const { return home() / "ev"; }
    std::string diagnosticError() {
        try {
            runTask(capture().captureLocalCapcutCompositionDiagnostic());
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    uint32_t auxiliary = 0;
    std::shared_ptr<MatchedCaptureProbe> recorder;
};

TEST_F(CaptureCompositionDiagnosticTest, TheBoundSourceIsScreenshotWithAndWithoutItsAuxiliaryWindow) {
    capture().setMatchedProbe(recorder);
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    ASSERT_EQ(diagnosticError(), "");
    // The file clock's epoch lies in the future, so today's times are negative.
    auto previous = std::filesystem::file_time_type::min();
    for (const char* name : {"composition-before.json", "composition-after-B.json", "composition-B-full.png",
                             "composition-after-C.json", "composition-C-excluded.png", "composition-comparison.json"}) {
        ASSERT_TRUE(std::filesystem::exists(evidence() / name)) << name;
        const auto written = std::filesystem::last_write_time(evidence() / name);
        EXPECT_GE(written, previous) << name << " was written in its turn";
        previous = written;
    }
    EXPECT_FALSE(std::filesystem::exists(evidence() / "composition-failure.json"));
    const auto report = json::parse(fileBytes(evidence() / "composition-comparison.json"));
    EXPECT_EQ(report["auxiliaryWindow"], auxiliary);
    EXPECT_EQ(report["configuredWidth"], capture().streamSlotForTesting().running()->configuration()->width);
    const auto before = json::parse(fileBytes(evidence() / "composition-before.json"));
    EXPECT_EQ(before["displays"].size(), 2u);
    EXPECT_EQ(before["displays"][1]["id"], capture().virtualAdapter()->displayID());
    EXPECT_TRUE(capture().streamSlotForTesting().current()) << "the production stream kept running";
}

TEST_F(CaptureCompositionDiagnosticTest, WithoutItsRecorderOrOnAnotherSpaceTheDiagnosticLooksAtNothing) {
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    EXPECT_EQ(diagnosticError(), NativeFullscreenSourceFailure::sentence(NativeFullscreenSourceFailure::Case::unavailable));
    capture().setMatchedProbe(recorder);
    capture().localOwnedFullscreenProbe->window.processEpoch += 1;
    EXPECT_EQ(diagnosticError(), "A mandatory value is missing.") << "the admission refuses another birth";
    EXPECT_TRUE(std::filesystem::is_empty(evidence()));
}

}  // namespace
}  // namespace vantoro::testing
