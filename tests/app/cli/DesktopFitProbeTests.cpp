#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "native/App/capture/CaptureController.h"
#include "native/App/cli/DesktopFitProbe.h"
#include "native/App/pairing/MacError.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/files/Directories.h"
#include "tests/spaces/allocation/AllocationScenario.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using cli::DesktopFitProbe;
using namespace std::chrono_literals;

// What a stream written through a FILE* received.
class CapturedStream {
public:
    CapturedStream() : file_(open_memstream(&buffer_, &size_)) {}
    ~CapturedStream() {
        std::fclose(file_);
        std::free(buffer_);
    }
    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};

// Editor's four windows on display 1's one desktop, sticky windows qualified.
class DesktopFitProbeTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        cacheStickyQualificationForThisHost();
        app = simulatedMac().transact([](sim::SimState& state) { return OneDesktopApp::build(state, {10, 20, 30, 40}); });
        for (const uint32_t number : app.windows) originals[number] = placement(number);
        capture = std::make_unique<CaptureController>();
    }
    void TearDown() override {
        capture.reset();
        VantoroTest::TearDown();
    }

    std::pair<std::set<uint64_t>, platform::Rect> placement(uint32_t number) const {
        const sim::SimState mac = simulatedMac().read();
        const auto* window = mac.window(number);
        return {window->spaces, window->frame};
    }
    int run(DesktopFitProbe::Stages stages, double deadline) {
        DesktopFitProbe probe(std::move(stages), deadline, out.file(), err.file());
        return runTask(probe.run());
    }
    std::string evidenceLine() const { return platform::JsonWriter::canonical(capture->nativeDesktopProbeEvidence()) + "\n"; }

    OneDesktopApp app;
    std::map<uint32_t, std::pair<std::set<uint64_t>, platform::Rect>> originals;
    std::unique_ptr<CaptureController> capture;
    CapturedStream out, err;
};

TEST_F(DesktopFitProbeTest, ArrangesThenRestoresAndReportsBothStages) {
    const double deadline = clock().uptimeSeconds() + DesktopFitProbe::kDeadlineSeconds;
    EXPECT_EQ(run(DesktopFitProbe::Stages::of(*capture), deadline), 0) << err.text();

    // The evidence after the fit names the arrangement's run; after the
    // restore the run is gone.
    const std::regex lines(
        "fitElapsedSeconds=[0-9.e-]+\n\\{[^\n]*\"run\":\"[^\"n][^\"]*\"[^\n]*\\}\n"
        "restoreElapsedSeconds=[0-9.e-]+\n\\{[^\n]*\"awaitingReview\":false[^\n]*\"run\":\"none\"[^\n]*\\}\n");
    EXPECT_TRUE(std::regex_match(out.text(), lines)) << out.text();
    EXPECT_EQ(err.text(), "");
    for (const uint32_t number : app.windows) EXPECT_EQ(placement(number), originals[number]) << number;
}

TEST_F(DesktopFitProbeTest, AnArrangementRefusedAtTheDeadlineIsHeldWithoutAFitLine) {
    // The probe began 300 s ago: the arrangement's stage is already over.
    const double deadline = clock().uptimeSeconds();
    EXPECT_EQ(run(DesktopFitProbe::Stages::of(*capture), deadline), 1);

    EXPECT_EQ(out.text(), evidenceLine());
    EXPECT_EQ(err.text(), std::string(DesktopFitProbe::kHeldPrefix) + "message(" + CaptureController::arrangeBusyText + ")\n");
    for (const uint32_t number : app.windows) EXPECT_EQ(placement(number), originals[number]) << number;
}

TEST_F(DesktopFitProbeTest, ALateStageEndsAtTheProbesDeadline) {
    const double started = clock().uptimeSeconds();
    DesktopFitProbe::Stages stages;
    // The arrangement takes 250 s; the restore then has 50 s, not 120.
    stages.arrange = [this](DesktopFitProbe::Stages::StillValid stillValid) -> QCoro::Task<void> {
        EXPECT_TRUE(stillValid());
        clock().advance(250s);
        co_return;
    };
    std::map<double, bool> validity;
    stages.restore = [&](DesktopFitProbe::Stages::StillValid stillValid) -> QCoro::Task<void> {
        for (const auto step : {49s, 1s}) {
            clock().advance(step);
            validity[clock().uptimeSeconds() - started] = stillValid();
        }
        if (!stillValid()) throw MacError::message("stage over");
        co_return;
    };
    stages.evidence = [] { return nlohmann::ordered_json{{"run", "r"}, {"awaitingReview", false}}; };
    EXPECT_EQ(run(stages, started + DesktopFitProbe::kDeadlineSeconds), 1);

    EXPECT_EQ(validity, (std::map<double, bool>{{299.0, true}, {300.0, false}}));
    const std::string evidence = "{\"awaitingReview\":false,\"run\":\"r\"}\n";
    EXPECT_EQ(out.text(), "fitElapsedSeconds=250\n" + evidence + evidence);
    EXPECT_EQ(err.text(), std::string(DesktopFitProbe::kHeldPrefix) + "message(stage over)\n");
}

TEST_F(DesktopFitProbeTest, ARestoreLeftAwaitingReviewIsHeldAfterBothElapsedLines) {
    bool restored = false;
    DesktopFitProbe::Stages stages;
    stages.arrange = [this](DesktopFitProbe::Stages::StillValid) -> QCoro::Task<void> {
        clock().advance(12500ms);
        co_return;
    };
    stages.restore = [&](DesktopFitProbe::Stages::StillValid) -> QCoro::Task<void> {
        clock().advance(125ms);
        restored = true;
        co_return;
    };
    stages.evidence = [&] { return nlohmann::ordered_json{{"run", "r"}, {"awaitingReview", restored}}; };
    EXPECT_EQ(run(stages, clock().uptimeSeconds() + DesktopFitProbe::kDeadlineSeconds), 1);

    EXPECT_EQ(out.text(),
              "fitElapsedSeconds=12.5\n{\"awaitingReview\":false,\"run\":\"r\"}\n"
              "restoreElapsedSeconds=0.125\n{\"awaitingReview\":true,\"run\":\"r\"}\n");
    EXPECT_EQ(err.text(), std::string(DesktopFitProbe::kHeldPrefix) + "message(" + DesktopFitProbe::kAwaitingReviewText + ")\n");
}

}  // namespace
}  // namespace vantoro::testing
