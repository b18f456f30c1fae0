#include <signal.h>

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/files/Directories.h"
#include "platform/tasks/Clock.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using Teardown = NativeFullscreenTeardownJournal;
using Stage = Teardown::Stage;
using Outcome = Teardown::Ledger::Outcome;

const std::string kChild = testBinaryDir() + "/tests/doubles/fullscreen-stop-child";

// The application, a real process, capturing the fullscreen source of
// FullscreenSourceScenario and stopping; on real time, as the capture start is.
class CaptureFullscreenTeardownKillTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        platform::Clock::setCurrent(nullptr);
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        simulatedMac().transact([](sim::SimState& state) {
            state.permissions.screenRecording = true;
            FullscreenSourceScenario::build(state);
        });
    }

    static std::optional<Teardown::Ledger> onlyTeardown() {
        std::optional<Teardown::Ledger> found;
        for (const auto& entry : std::filesystem::directory_iterator(RunPaths::root())) {
            const auto bytes = Teardown::read(entry.path() / Teardown::kFileName);
            if (!bytes) continue;
            EXPECT_FALSE(found) << "one teardown journal";
            found = Teardown::decode(*bytes);
        }
        return found;
    }
};

TEST_F(CaptureFullscreenTeardownKillTest, AnApplicationKilledDuringTheSplitHoldsItsRunAtTheNextLaunch) {
    killWhenStopped(kChild, {});

    const auto ledger = onlyTeardown();
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger->hasEntries({{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::unknown}}));
    EXPECT_FALSE(ledger->held);
    EXPECT_FALSE(ledger->verified);
    EXPECT_THROW(RunHolds::requireNoPendingTeardown(), std::exception);

    // The next launch: the check before any browser session may capture refuses.
    CaptureController next;
    EXPECT_THROW(next.requireFreshConnectionReady(true), std::exception);
}

}  // namespace
}  // namespace vantoro::testing
