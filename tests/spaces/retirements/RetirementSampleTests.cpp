#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/spaces/LiveOwnedDisplay.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

extern char** environ;

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Observed = NativeOwnedDisplayObservedRetirement;
namespace Arrangement = NativeOwnerArrangementRetirement;
using Case = JournalError::Case;

// The pid of a real process that has ended and been reaped.
int32_t endedProcess() {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    EXPECT_EQ(posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return pid;
}

// Samples of the simulated Mac's main display for a never-armed record whose
// owner has ended.
class RetirementSampleTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        VTDesktopAdapter desktop;
        record_.binding = bindingForMainDisplay(desktop);
        record_.binding.ownerPID = endedProcess();
        record_.binding.ownerBirth = 1'700'000'000'000'000ULL;
        uuid_ = platform::DisplayServices::uuid(record_.binding.physical).value();
    }

    Observed::Observation observe() const { return Observed::observe(record_, uuid_); }
    void fault(const std::string& operation, sim::FaultEffect effect, nlohmann::json value, uint32_t skip = 0) {
        simulatedMac().transact([&](sim::SimState& state) { SimScenario::addFault(state, operation, effect, value, skip); });
    }

    NativeOwnedDisplayPreparation record_;
    std::string uuid_;
};

TEST_F(RetirementSampleTest, ASampleProvesTheOwnerGoneAndThePhysicalDisplayBack) {
    const auto sample = observe();
    EXPECT_TRUE(sample.ownerAbsent);
    EXPECT_EQ(sample.ownerProof.controlPID, ::getpid());
    EXPECT_EQ(sample.physical.uuid, uuid_);
    EXPECT_EQ(sample.online, (std::vector<Observed::Display>{{record_.binding.physical, uuid_}}));
    EXPECT_TRUE(sample.physical.main && sample.raw.twoCompletePasses);
    EXPECT_TRUE(Observed::sameState(sample, observe()));

    std::string lower = uuid_;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    EXPECT_EQ(journalErrorOf([&] { Observed::observe(record_, lower); }), Case::invalidProof);
    record_.binding.ownerPID = ::getpid();
    EXPECT_EQ(journalErrorOf([&] { observe(); }), Case::invalidProof) << "the owner still runs";
}

TEST_F(RetirementSampleTest, TheLoginWindowOrANewDisplayDuringASampleRefusesIt) {
    const nlohmann::json loginWindow = {{"pid", 88}, {"bundleIdentifier", "com.apple.loginwindow"}};
    fault("frontmostApplication", sim::FaultEffect::returnValue, loginWindow);
    EXPECT_EQ(journalErrorOf([&] { observe(); }), Case::unqualified) << "at the start";
    fault("frontmostApplication", sim::FaultEffect::returnValue, loginWindow, 1);
    EXPECT_EQ(journalErrorOf([&] { observe(); }), Case::invalidProof) << "at the end";

    // A sample reads the online list (count, then ids) at its start, twice in
    // each of the Spaces reading's two passes, and at its end: a display
    // connected just before the last reading.
    const nlohmann::json connect = {{{"command", "addDisplay"}, {"mode", platform::DisplayMode{800, 600, 800, 600, 1}}}};
    fault("onlineDisplayList", sim::FaultEffect::mutate, connect, 6);
    EXPECT_EQ(journalErrorOf([&] { observe(); }), Case::invalidProof);
    fault("onlineDisplayList", sim::FaultEffect::returnValue, nlohmann::json::array());
    EXPECT_EQ(journalErrorOf([&] { observe(); }), Case::invalidProof) << "no display online";
}

TEST_F(RetirementSampleTest, TheArrangementIsObservedForTheRunsFrameWindowsOnly) {
    DesktopScenario scenario;
    simulatedMac().transact([&](sim::SimState& state) {
        scenario = DesktopScenario::build(state);
        state.activateApp(scenario.editor);
    });
    const int32_t app = scenario.editor;
    const uint32_t present = scenario.first;
    Ledger source;
    source.format = 1;
    FrameIntent frame;
    frame.window = scenario.editorWindow(present);
    FrameIntent gone = frame;
    gone.window = window(987'654, app);
    source.frames = std::vector<FrameIntent>{frame, gone};

    const auto observation = Arrangement::observe(source);
    ASSERT_EQ(observation.windows.size(), 1u);
    EXPECT_EQ(observation.windows[0].window.id, present);
    EXPECT_EQ(observation.windows[0].window, scenario.editorWindow(present));
    EXPECT_EQ(observation.absentIDs, std::vector<uint32_t>{987'654});
    EXPECT_EQ(observation.display, platform::DisplayServices::mainDisplayID());

    fault("frontmostApplication", sim::FaultEffect::returnValue, nullptr);
    EXPECT_EQ(journalErrorOf([&] { Arrangement::observe(source); }), Case::invalidProof) << "nothing in front";
    const nlohmann::json row = {{"kCGWindowNumber", present},
                                {"kCGWindowOwnerPID", app},
                                {"kCGWindowBounds", {{"X", 10}, {"Y", 20}, {"Width", 640}, {"Height", 480}}}};
    // The two-pass Spaces reading lists the windows first; then the arrangement's own list.
    fault("windowList", sim::FaultEffect::returnValue, nlohmann::json::array({row, row}), 2);
    EXPECT_EQ(journalErrorOf([&] { Arrangement::observe(source); }), Case::invalidProof) << "one window in two rows";
}

}  // namespace
