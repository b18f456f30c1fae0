#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/Directories.h"
#include "platform/types/DisplayMode.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"
#include "tests/support/BuildPaths.h"

namespace vantoro::testing {

// The case and sentence of the NativeSpaceFailure `action` throws; a failure
// of the test when it throws none.
inline std::pair<NativeSpaceFailure::Case, std::string> spaceFailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NativeSpaceFailure& failure) {
        return {failure.value(), failure.what()};
    }
    ADD_FAILURE() << "no NativeSpaceFailure was thrown";
    return {NativeSpaceFailure::Case::unsupported, ""};
}

// The simulated Mac of the fullscreen source scenario (display 1 shows the
// fullscreen Space S of the stand-in app Player, whose window is its only
// one; desktop D is the display's first desktop) and a held singleton
// allocation run: a real navigator in a child process pressed D from S with
// the visit journaled "unknown" and was killed right after its press, so the
// display shows D. The run has an empty journal beside its visit journal.
class HeldVisitRunTest : public FullscreenSourceTest {
protected:
    void SetUp() override {
        FullscreenSourceTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        parent = NativeSpaceStorage::newRun();
        { const DurableJournal empty(parent, JournalOpening::createIfMissing, RunRetirementReceipts::check()); }
        killWhenStopped(testBinaryDir() + "/tests/doubles/visit-press-child",
                        {parent.string(), "1", std::to_string(s.desktop), DesktopVisitJournal::kSingletonVisits});
    }

    sim::SimState machine() const { return simulatedMac().read(); }
    std::vector<std::string> presses() const { return machine().missionControl.presses; }
    uint64_t currentSpace() const { return machine().display(1)->currentSpace; }
    std::string press(uint64_t space) const { return "mc.space/" + std::to_string(space); }

    nlohmann::json inspection() const { return nlohmann::json::parse(NativeDesktopVisitReview::inspect(parent)); }
    // This build's manifest and its hash, the reviewer's pin.
    static std::string manifest() { return readAll(platform::BundleInfo::main()->resource("release-source.json")); }
    static std::string manifestSHA() { return ReceiptFiles::hash(manifest()); }
    std::string reviewSHA() const { return ReceiptFiles::hash(readAll(parent / NativeDesktopVisitReview::kReviewReceipt)); }
    std::filesystem::path child() const {
        return NativeDesktopVisitReview::childRunOf(parent, NativeDesktopVisitReview::readReview(parent).review);
    }
    bool parentHeld() const { return RunHolds::visitJournalsHold(parent); }

    // A key press delivered by the machine at the first call of `operation`.
    void keyAt(const std::string& operation) {
        fault(operation, sim::FaultEffect::mutate,
              nlohmann::json::array({{{"command", "postInputEvent"}, {"type", 10}, {"pid", s.player}}}));
    }
    // A second display at the first call of `operation`.
    void displayAddedAt(const std::string& operation) {
        fault(operation, sim::FaultEffect::mutate,
              nlohmann::json::array({{{"command", "addDisplay"}, {"mode", platform::DisplayMode{800, 600, 800, 600, 1}}}}));
    }

    std::filesystem::path parent;
};

}  // namespace vantoro::testing
