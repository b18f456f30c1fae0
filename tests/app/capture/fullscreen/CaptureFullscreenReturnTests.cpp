#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/fullscreen/CaptureFullscreenCleanup.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "tests/app/capture/FullscreenSourceCapture.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;
using RecordPhase = FullscreenNavigationRecord::Phase;
using Nav = FullscreenNavigationJournal;

// The fullscreen source's capture, then its stop and the return.
class CaptureFullscreenReturnTest : public FullscreenSourceCapture {
protected:
    std::vector<FullscreenNavigationRecord> returned(const std::filesystem::path& directory) {
        return Nav(directory, Nav::kReturnFile).ledger().records;
    }
    static std::set<std::filesystem::path> runsOnDisk() {
        std::set<std::filesystem::path> runs;
        for (const auto& entry : std::filesystem::directory_iterator(RunPaths::root())) runs.insert(entry.path());
        return runs;
    }
    uint64_t ordinaryDesktop() const {
        const auto mac = simulatedMac().read();
        for (const auto& space : mac.display(1)->spaces) {
            if (space.type == sim::SpaceType::ordinary) return space.id;
        }
        return 0;
    }
    // A stop held once the return was captured and before any display
    // effect: the host identity the teardown is bound to cannot be read.
    void stopHeldAtNavigation() {
        addFaults(json::array({{{"operation", "osBuild"}}}));
        EXPECT_NE(stop(), "");
        EXPECT_EQ(CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()),
                  "fullscreen-current-owner-navigation");
    }
    // A start whose first navigation cannot read the display route: its
    // adaptation is kept, no navigation was journaled. The start asks its
    // validity right before that read, so the fault is laid then.
    void startInterruptedAtNavigation() {
        const auto laid = std::make_shared<bool>(false);
        const auto routeFault = [this, laid] {
            if (!*laid && capture().startEvidence().failureStage() == 6) {
                *laid = true;
                addFaults(json::array({{{"operation", "onlineDisplayList"}}}));
            }
            return true;
        };
        EXPECT_THROW(runTask(capture().start(kPrivateDisplayRequest, routeFault)), std::exception);
        ASSERT_TRUE(*laid);
        ASSERT_EQ(capture().startEvidence().failureStage(), 6);
        ASSERT_TRUE(records().empty());
        ASSERT_FALSE(capture().fullscreenSourceForTesting().navigationToken());
        ASSERT_TRUE(capture().fullscreenSourceForTesting().adaptation());
    }
    // What a fullscreen display teardown leaves: the private display gone
    // with its adapter, its owned-display record settled, and display 1 no
    // longer mirroring. The next stop then takes its normal path.
    void privateDisplayTornDown() {
        const uint32_t surface = capture().virtualAdapter()->displayID();
        capture().setVirtualAdapterForTesting(nullptr);
        capture().fullscreenSourceForTesting().forgetOriginal();
        capture().ownedDisplayForTesting().reset();
        simulatedMac().transact([&](sim::SimState& state) { state.removeDisplay(surface); });
    }
};

TEST_F(CaptureFullscreenReturnTest, TheStopOfAPreservedCaptureKeepsThePlanOfItsTokenOnce) {
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    const auto token = *capture().fullscreenSourceForTesting().navigationToken();
    const auto physical = capture().virtualAdapter()->physicalDisplayID();
    stopHeldAtNavigation();
    const auto pending = capture().fullscreenSourceForTesting().pendingReturn();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->session, capture().ownedDisplayForTesting().value().session);
    ASSERT_TRUE(pending->plan.token());
    EXPECT_EQ(*pending->plan.token(), token);
    EXPECT_EQ(pending->physical, physical);
    EXPECT_EQ(pending->local.generation, static_cast<uint64_t>(capture().generationForTesting()));
    EXPECT_TRUE(capture().fullscreenSourceForTesting().navigationToken()) << "kept until the return is done";

    stopHeldAtNavigation();
    ASSERT_TRUE(capture().fullscreenSourceForTesting().pendingReturn());
    EXPECT_EQ(capture().fullscreenSourceForTesting().pendingReturn()->local, pending->local)
        << "a held return is not captured again";

    // The next stop returns the source through the display teardown.
    expectHeldStop = false;
    EXPECT_EQ(stop(), "");
    EXPECT_FALSE(capture().fullscreenSourceForTesting().pendingReturn());
    EXPECT_FALSE(capture().fullscreenSourceForTesting().navigationToken());
    EXPECT_EQ(VTNativeSpaceBridge::currentSpace(1), s.space);
}

TEST_F(CaptureFullscreenReturnTest, AnAdaptationInterruptedBeforeItsNavigationIsReturnedUnderTheStopsAuthority) {
    startInterruptedAtNavigation();
    const auto preparation = capture().fullscreenSourceForTesting().adaptation()->preparation;
    stopHeldAtNavigation();
    const auto pending = capture().fullscreenSourceForTesting().pendingReturn();
    ASSERT_TRUE(pending);
    ASSERT_TRUE(pending->plan.interrupted());
    EXPECT_EQ(*pending->plan.interrupted(), preparation);
    EXPECT_EQ(pending->session, capture().ownedDisplayForTesting().value().session);

    // Once the private display is gone the next stop brings S back with the plan as it is.
    const auto directory = run();
    privateDisplayTornDown();
    simulatedMac().transact([&](sim::SimState& state) { state.setCurrentSpace(1, ordinaryDesktop()); });
    expectHeldStop = false;
    EXPECT_EQ(stop(), "");
    EXPECT_EQ(VTNativeSpaceBridge::currentSpace(1), s.space);
    const auto written = returned(directory);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].phase, RecordPhase::confirmed);
    EXPECT_EQ(written[0].adaptationOrigin, preparation.origin());
    EXPECT_FALSE(capture().fullscreenSourceForTesting().pendingReturn());
    EXPECT_FALSE(capture().fullscreenSourceForTesting().adaptation());
}

TEST_F(CaptureFullscreenReturnTest, LocalInputAfterTheAdaptationDropsItWithoutAnyReturn) {
    startInterruptedAtNavigation();
    capture().noteUserInteraction();
    // With no session of the capture a Spaces call would open a run of its own.
    capture().ownedDisplayForTesting().reset();
    capture().setNativeSpacesSessionForTesting(nullptr);
    const auto before = runsOnDisk();
    EXPECT_EQ(stop(), CaptureFullscreenCleanup::kNoProvenance);
    EXPECT_FALSE(capture().fullscreenSourceForTesting().adaptation());
    EXPECT_FALSE(capture().fullscreenSourceForTesting().pendingReturn());
    EXPECT_EQ(runsOnDisk(), before);
}

TEST_F(CaptureFullscreenReturnTest, WithoutASessionTheInterruptedReturnTakesARunOfItsOwn) {
    startInterruptedAtNavigation();
    const auto owned = run();
    capture().ownedDisplayForTesting().reset();
    capture().setNativeSpacesSessionForTesting(nullptr);
    stopHeldAtNavigation();
    const auto pending = capture().fullscreenSourceForTesting().pendingReturn();
    ASSERT_TRUE(pending);
    ASSERT_TRUE(pending->plan.interrupted());
    EXPECT_NE(pending->session->directory(), owned);
    EXPECT_TRUE(std::filesystem::is_directory(pending->session->directory()));
}

TEST_F(CaptureFullscreenReturnTest, ARefreshWithoutAPlanHoldsUntilLocalInputPermitsTheDiscard) {
    startInterruptedAtNavigation();
    stopHeldAtNavigation();
    const auto pending = *capture().fullscreenSourceForTesting().pendingReturn();
    privateDisplayTornDown();

    // A return already journaled in the run leaves no plan to refresh and none to drop.
    FullscreenNavigationRecord earlier;
    earlier.id = platform::Uuid::random();
    earlier.window = s.source().window;
    earlier.space = s.space;
    earlier.display = pending.physical;
    earlier.generation = pending.local.generation;
    earlier.inputEpoch = pending.local.inputEpoch;
    earlier.physical = pending.physical;
    earlier.virtualDisplay = pending.plan.virtualDisplay;
    earlier.captured = pending.plan.virtualDisplay;
    earlier.before = pending.plan.interrupted()->before;
    earlier.phase = RecordPhase::confirmed;
    const auto returnFile = pending.session->directory() / Nav::kReturnFile;
    {
        Nav journal(pending.session->directory(), Nav::kReturnFile);
        journal.insert(earlier);
    }
    EXPECT_EQ(stop(), CaptureStopTexts::fullscreenReturnNeedsReview);
    EXPECT_EQ(capture().nativeSpacesStatus(), CaptureStopTexts::fullscreenReturnHeld);
    ASSERT_TRUE(capture().fullscreenSourceForTesting().pendingReturn());
    EXPECT_EQ(capture().fullscreenSourceForTesting().pendingReturn()->local, pending.local);
    EXPECT_TRUE(capture().fullscreenSourceForTesting().adaptation());
    EXPECT_EQ(returned(pending.session->directory()).size(), 1u) << "no selection was made";

    // Once the owner used the Mac a return the session may drop is dropped.
    std::filesystem::remove(returnFile);
    capture().noteUserInteraction();
    expectHeldStop = false;
    EXPECT_EQ(stop(), "");
    EXPECT_FALSE(capture().fullscreenSourceForTesting().pendingReturn());
    EXPECT_FALSE(capture().fullscreenSourceForTesting().adaptation());
    EXPECT_FALSE(capture().fullscreenSourceForTesting().navigationToken());
    EXPECT_FALSE(std::filesystem::exists(returnFile));
}

}  // namespace
}  // namespace vantoro::testing
