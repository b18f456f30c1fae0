#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "native/App/canvas/DesktopAdaptation.h"
#include "native/App/canvas/DesktopRoute.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/machine/FaultRule.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

using platform::DisplayMode;
using sim::FaultEffect;
using testing::runTask;
using Ownership = DesktopAdaptation::Ownership;

constexpr uint32_t kBuiltIn = 1;
constexpr int64_t kNanosecondsPerMillisecond = 1'000'000;

class DesktopAdaptationTest : public testing::VantoroTest {
protected:
    // The adapter lives on this case's simulated Mac: made once the home is
    // there, and gone (releasing its display) before the home is removed.
    void SetUp() override {
        VantoroTest::SetUp();
        adapter.emplace();
    }
    void TearDown() override {
        adapter.reset();
        VantoroTest::TearDown();
    }

    // The hooks of one adaptation, counting the adapter's calls (each is
    // preceded by `beforeEffect` and followed by `recordOwned`).
    DesktopAdaptation::Hooks hooks() {
        return {[this] { return stillValid; }, [this] { return !mayContinueAfter || beforeEffects < *mayContinueAfter; },
                [this] {
                    ++beforeEffects;
                    if (onEffect) onEffect(beforeEffects);
                },
                [this] { ++recorded; }};
    }
    int adapt(uint64_t width, uint64_t height, int scale, Ownership ownership = Ownership::ordinary) {
        return runTask(DesktopAdaptation::adaptDesktop(*adapter, width, height, scale, hooks(), ownership, token));
    }
    std::string failureOf(uint64_t width, uint64_t height, int scale) {
        try {
            adapt(width, height, scale);
        } catch (const MacError& error) {
            EXPECT_EQ(error.which(), MacError::Case::message);
            return error.text();
        }
        return "";
    }
    // Fails the next `count` completed display configurations after `skip` that succeed.
    void refuseConfigurations(uint32_t count, uint32_t skip = 0) {
        simulatedMac().transact([&](sim::SimState& state) {
            state.addFault({"completeDisplayConfiguration", skip, count, FaultEffect::fail, nullptr});
        });
    }
    DisplayMode modeOf(uint32_t display) { return simulatedMac().read().display(display)->mode; }
    uint32_t connectDisplay(DisplayMode mode) {
        sim::Display display;
        display.name = "External";
        display.vendorID = 0x10AC;
        display.serial = 7;
        display.mode = mode;
        return simulatedMac().transact([&](sim::SimState& state) { return state.addDisplay(display); });
    }
    int64_t elapsedMilliseconds(uint64_t since) {
        return static_cast<int64_t>(clock().uptimeNanoseconds() - since) / kNanosecondsPerMillisecond;
    }

    std::optional<VTDesktopAdapter> adapter;
    platform::CancellationToken token;
    bool stillValid = true;
    // Local input arrives once this many effects began.
    std::optional<int> mayContinueAfter;
    std::function<void(int)> onEffect;
    int beforeEffects = 0;
    int recorded = 0;
};

TEST_F(DesktopAdaptationTest, AVirtualDisplayThatNeverSettlesAtScaleTwoFallsBackToScaleOneAfterTenAttempts) {
    // The window server refuses every switch of the new display to its HiDPI
    // mode: the twenty tries before mirroring, then each settle attempt. The
    // one configuration between them mirrors the built-in display onto it.
    refuseConfigurations(20);
    refuseConfigurations(10, 1);
    const uint64_t start = clock().uptimeNanoseconds();

    EXPECT_EQ(adapt(1280, 720, 2), 1);

    EXPECT_TRUE(simulatedMac().read().faults.empty());
    // One adaptation and ten settle attempts at scale 2, then one of each at scale 1.
    EXPECT_EQ(beforeEffects, 13);
    EXPECT_EQ(recorded, 13);
    EXPECT_EQ(elapsedMilliseconds(start), 19 * 25 + 10 * 100 + 100);
    EXPECT_EQ(modeOf(adapter->displayID()), (DisplayMode{1280, 720, 1280, 720, modeOf(adapter->displayID()).modeID}));
    EXPECT_EQ(currentDesktopRoute(*adapter), (DisplayRoute{adapter->displayID(), 1}));
}

TEST_F(DesktopAdaptationTest, ASettledScaleTwoAnswersAtOnceAndScaleOneIsNeverTried) {
    EXPECT_EQ(adapt(1280, 720, 2), 2);
    EXPECT_EQ(beforeEffects, 2);
    EXPECT_EQ(modeOf(adapter->displayID()), (DisplayMode{640, 360, 1280, 720, modeOf(adapter->displayID()).modeID}));
    EXPECT_EQ(simulatedMac().read().display(kBuiltIn)->mirrorOf, adapter->displayID());
}

TEST_F(DesktopAdaptationTest, ARefusedAdaptationFailsWithoutTryingTheNextScale) {
    simulatedMac().transact([](sim::SimState& state) {
        state.addFault({"createVirtualDisplay", 0, 1, FaultEffect::fail, nullptr});
    });
    EXPECT_EQ(failureOf(1280, 720, 2), DesktopAdaptation::kNotAdaptedText);
    EXPECT_EQ(beforeEffects, 1);
    EXPECT_EQ(recorded, 0);
    EXPECT_EQ(adapter->displayID(), 0u);
}

TEST_F(DesktopAdaptationTest, AScaleThatNeverSettlesAtTheLastCandidateFails) {
    // A second display joins once the new display is mirrored: the recorded
    // preimage no longer holds, so no attempt settles.
    onEffect = [this](int effect) {
        if (effect == 2) connectDisplay({1920, 1080, 1920, 1080, 1});
    };
    EXPECT_EQ(failureOf(1280, 720, 1), DesktopAdaptation::kNotAdaptedText);
    EXPECT_EQ(beforeEffects, 11);
}

TEST_F(DesktopAdaptationTest, LocalInputEndsTheAdaptationWithTheRouteInEffect) {
    refuseConfigurations(20);
    refuseConfigurations(10, 1);
    mayContinueAfter = 4;
    // The built-in display mirrors the new display, which still shows its scale-1 mode.
    EXPECT_EQ(adapt(1280, 720, 2), 1);
    EXPECT_EQ(beforeEffects, 4);

    // Without a usable route the adaptation fails instead.
    VTDesktopAdapter unused;
    mayContinueAfter = 0;
    beforeEffects = 0;
    simulatedMac().transact([](sim::SimState& state) {
        state.addFault({"displayIsOnline", 0, 100, FaultEffect::fail, nullptr});
    });
    try {
        runTask(DesktopAdaptation::adaptDesktop(unused, 1280, 720, 2, hooks(), Ownership::ordinary));
        ADD_FAILURE() << "adapted without a route";
    } catch (const MacError& error) {
        EXPECT_EQ(error.text(), DesktopAdaptation::kNotAdaptedText);
    }
    EXPECT_EQ(beforeEffects, 0);
}

TEST_F(DesktopAdaptationTest, AFailedValidityOrACancelledTaskStopsBeforeTheNextEffect) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        VTDesktopAdapter fresh;
        platform::CancellationToken own;
        beforeEffects = 0;
        stillValid = true;
        onEffect = [&](int effect) {
            if (effect < 2) return;
            if (cancel) own.cancel();
            stillValid = cancel;
        };
        refuseConfigurations(20);
        refuseConfigurations(10, 1);
        EXPECT_THROW(runTask(DesktopAdaptation::adaptDesktop(fresh, 1280, 720, 2, hooks(), Ownership::ordinary, own)),
                     platform::CancellationError);
        EXPECT_EQ(beforeEffects, 2);
        simulatedMac().transact([](sim::SimState& state) { state.faults.clear(); });
    }
}

TEST_F(DesktopAdaptationTest, AProtectedFullscreenSourceFailsOnceItsDisplayPreimageChanges) {
    adapter->protectNativeFullscreenOwnership();
    refuseConfigurations(20);
    refuseConfigurations(10, 1);
    onEffect = [this](int effect) {
        if (effect == 3) connectDisplay({1920, 1080, 1920, 1080, 1});
    };
    try {
        adapt(1280, 720, 2, Ownership::protectedFullscreenSource);
        ADD_FAILURE() << "adapted over a changed preimage";
    } catch (const NativeFullscreenSourceFailure& failure) {
        EXPECT_EQ(failure.value(), NativeFullscreenSourceFailure::Case::changed);
    }
    // The record after the changed call is not made.
    EXPECT_EQ(beforeEffects, 3);
    EXPECT_EQ(recorded, 2);
}

TEST_F(DesktopAdaptationTest, OnlyWholeScalesOfOneOrTwoCountAndTheRouteSkipsTheOthers) {
    const uint32_t external = connectDisplay({1920, 1080, 2880, 1620, 1});
    EXPECT_EQ(currentDisplayScale(0), std::nullopt);
    EXPECT_EQ(currentDisplayScale(kBuiltIn), 2);
    EXPECT_EQ(currentDisplayScale(external), std::nullopt);
    EXPECT_EQ(currentDisplayScale(999), std::nullopt);

    // The adapter's physical display has no scale: the route is the main display.
    adapter->setPhysicalDisplayID(external);
    EXPECT_EQ(currentDesktopRoute(*adapter), (DisplayRoute{kBuiltIn, 2}));
    simulatedMac().transact([](sim::SimState& state) { state.addFault({"mainDisplay", 0, 1, FaultEffect::fail, nullptr}); });
    EXPECT_EQ(currentDesktopRoute(*adapter), std::nullopt);
}

}  // namespace
}  // namespace vantoro
