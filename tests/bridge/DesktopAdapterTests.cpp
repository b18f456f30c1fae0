#include <chrono>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/bridge/VTDesktopAdapter.h"
#include "native/bridge/VTNativeDisplayPreimage.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/bridge/BridgeTest.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using nlohmann::json;
using vantoro::platform::DisplayMode;
using vantoro::sim::FaultEffect;
using vantoro::testing::runTask;

namespace {

const DisplayMode kBuiltInMode{1512, 982, 3024, 1964, 1};

class DesktopAdapterTest : public vantoro::testing::BridgeTest {
protected:
    bool adapt(VTDesktopAdapter& adapter, uint64_t width = 1280, uint64_t height = 720, uint64_t scale = 2) {
        return runTask(adapter.adaptWithWidth(width, height, scale));
    }

    // The built-in display shows its own picture again, as it did before.
    void expectBuiltInAsItWas() const {
        const auto state = machine();
        const sim::Display& builtIn = displayOf(state, kBuiltIn);
        EXPECT_FALSE(builtIn.mirrorOf);
        EXPECT_TRUE(builtIn.isMain);
        EXPECT_EQ(builtIn.mode, kBuiltInMode);
        EXPECT_EQ(builtIn.bounds, (platform::Rect{0, 0, 1512, 982}));
    }

    // A third display comes and goes around `step`, which must refuse while it is
    // online and change nothing on the machine.
    template <typename Step>
    void expectRefusedWithThirdDisplay(const char* name, Step step) {
        SCOPED_TRACE(name);
        const uint32_t third = connectDisplay();
        const auto before = machine();
        EXPECT_FALSE(step());
        EXPECT_EQ(machine().displays, before.displays);
        disconnectDisplay(third);
    }
};

TEST_F(DesktopAdapterTest, AdaptMirrorsTheBuiltInDisplayOntoThePrivateDisplayAndRecordsThePreimage) {
    VTDesktopAdapter adapter;
    ASSERT_TRUE(adapt(adapter));
    const uint32_t surface = adapter.displayID();
    ASSERT_NE(surface, 0u);
    EXPECT_EQ(adapter.physicalDisplayID(), kBuiltIn);
    EXPECT_EQ(adapter.originalMode(), kBuiltInMode);
    EXPECT_EQ(adapter.originalOrigin(), (platform::Point{0, 0}));

    const auto state = machine();
    const sim::Display& privateDisplay = displayOf(state, surface);
    EXPECT_EQ(privateDisplay.name, "Vantoro Private Display");
    EXPECT_EQ(privateDisplay.serial, adapter.plannedSerial());
    // The exact scale-2 mode was selected before mirroring, not the platform's first choice.
    EXPECT_EQ(privateDisplay.mode, (DisplayMode{640, 360, 1280, 720, 1}));
    EXPECT_TRUE(privateDisplay.isMain);
    EXPECT_EQ(displayOf(state, kBuiltIn).mirrorOf, surface);

    const std::string expected =
        "{\"states\":[{\"height\":360,\"id\":1,\"main\":0,\"mirror\":2,\"modeHeight\":982,\"modeID\":1,"
        "\"modeWidth\":1512,\"pixelHeight\":1964,\"pixelWidth\":3024,\"width\":640,\"x\":0,\"y\":0},"
        "{\"height\":360,\"id\":2,\"main\":1,\"mirror\":0,\"modeHeight\":360,\"modeID\":1,\"modeWidth\":640,"
        "\"pixelHeight\":720,\"pixelWidth\":1280,\"width\":640,\"x\":0,\"y\":0}]}";
    ASSERT_EQ(surface, 2u);
    ASSERT_TRUE(adapter.normalOwnedPreimage());
    EXPECT_EQ(platform::JsonWriter::canonical(*adapter.normalOwnedPreimage()), expected);
    EXPECT_EQ(adapter.nativeFullscreenOwnedPreimageData(), expected);
    for (const auto& displayState : adapter.normalOwnedPreimage()->at("states")) EXPECT_EQ(displayState.size(), 12u);
    EXPECT_TRUE(adapter.ownedDisplayPreimageMatches());
    EXPECT_FALSE(adapter.nativeFullscreenOwnedPreimageMatches());
}

TEST_F(DesktopAdapterTest, NormalCloseGivesTheBuiltInDisplayBackItsModeAndOrigin) {
    VTDesktopAdapter adapter;
    // The window server gives the mirroring display another mode when the mirror starts.
    addFault("completeDisplayConfiguration", FaultEffect::mutate,
             json::array({{{"command", "configureDisplay"}, {"display", kBuiltIn}, {"modeID", 2}}}), 1, 1);
    ASSERT_TRUE(adapt(adapter));
    EXPECT_EQ(displayOf(machine(), kBuiltIn).mode.modeID, 2);
    EXPECT_FALSE(adapter.normalPhysicalOriginal());

    EXPECT_TRUE(adapter.closeChecked());
    expectBuiltInAsItWas();
    EXPECT_EQ(onlineIDs(), std::vector<uint32_t>{kBuiltIn});
    EXPECT_EQ(adapter.normalClosePhase(), 3);
    EXPECT_EQ(adapter.normalRetiredSurface(), 2u);
    EXPECT_EQ(adapter.physicalDisplayID(), 0u);
    EXPECT_FALSE(adapter.originalMode());
    EXPECT_FALSE(adapter.normalOwnedPreimage());
    EXPECT_FALSE(adapter.surface());
    EXPECT_TRUE(adapter.closeChecked());
    // A closed adapter adapts no more.
    EXPECT_FALSE(adapt(adapter));
    EXPECT_EQ(onlineIDs(), std::vector<uint32_t>{kBuiltIn});
}

TEST_F(DesktopAdapterTest, NativeRestoreKeepsThePrivateDisplayBesideTheBuiltInOneThenReleasesIt) {
    VTDesktopAdapter adapter;
    adapter.protectNativeFullscreenOwnership();
    ASSERT_TRUE(adapt(adapter));
    const uint32_t surface = adapter.displayID();
    ASSERT_TRUE(adapter.nativeOwnedPreimage());
    EXPECT_FALSE(adapter.normalOwnedPreimage());
    EXPECT_TRUE(adapter.ownedDisplayPreimageMatches());
    EXPECT_FALSE(adapter.closeChecked());

    // Phase 1: the private display takes the built-in display's original size.
    EXPECT_FALSE(adapter.nativeRestoreGeometryReady());
    ASSERT_TRUE(adapter.normalizeNativeRestoreGeometry());
    EXPECT_EQ(adapter.nativeRestorePhase(), 1);
    EXPECT_EQ(adapter.restoringSurfaceID(), surface);
    EXPECT_EQ(displayOf(machine(), surface).mode, (DisplayMode{1512, 982, 1512, 982, 1}));
    EXPECT_TRUE(adapter.nativeRestoreGeometryReady());
    EXPECT_FALSE(adapter.restorePhysicalKeepingNativeSurface()) << "needs the confirmation first";
    EXPECT_EQ(adapter.nativeRestorePhase(), 1);
    ASSERT_TRUE(adapter.confirmNativeRestoreGeometry());
    EXPECT_TRUE(adapter.nativeNormalizedConfirmed());

    // Phases 2 and 3: the built-in display is restored; the private display stays right of it.
    ASSERT_TRUE(adapter.restorePhysicalKeepingNativeSurface());
    EXPECT_EQ(adapter.nativeRestorePhase(), 3);
    EXPECT_EQ(adapter.restoringSurfaceOrigin(), (platform::Point{1512, 0}));
    expectBuiltInAsItWas();
    const sim::Display kept = displayOf(machine(), surface);
    EXPECT_FALSE(kept.mirrorOf);
    EXPECT_FALSE(kept.isMain);
    EXPECT_EQ(kept.bounds, (platform::Rect{1512, 0, 1512, 982}));
    EXPECT_TRUE(adapter.nativePhysicalRestoreReady());
    EXPECT_FALSE(adapter.releaseNativeRestoreSurface()) << "needs the confirmation first";
    ASSERT_TRUE(adapter.confirmNativePhysicalRestore());

    // Phases 4 and 5: the private display goes.
    ASSERT_TRUE(adapter.releaseNativeRestoreSurface());
    EXPECT_EQ(adapter.nativeRestorePhase(), 4);
    EXPECT_EQ(onlineIDs(), std::vector<uint32_t>{kBuiltIn});
    EXPECT_FALSE(adapter.closeChecked());
    ASSERT_TRUE(adapter.nativeReleasedRestoreReady());
    adapter.finishNativeRestore();
    EXPECT_EQ(adapter.nativeRestorePhase(), 5);
    EXPECT_EQ(adapter.physicalDisplayID(), 0u);
    EXPECT_EQ(adapter.restoringSurfaceID(), 0u);
    EXPECT_FALSE(adapter.originalMode());
    EXPECT_TRUE(adapter.closeChecked());
    expectBuiltInAsItWas();
}

TEST_F(DesktopAdapterTest, FirstAdaptationNeedsTheMainDisplayAloneAndOutOfAnyMirrorSet) {
    const uint32_t external = connectDisplay();
    VTDesktopAdapter adapter;
    EXPECT_FALSE(adapt(adapter));
    EXPECT_EQ(onlineIDs(), (std::vector<uint32_t>{kBuiltIn, external}));
    EXPECT_EQ(adapter.physicalDisplayID(), 0u);

    simulatedMac().transact([&](sim::SimState& state) { state.configureDisplays({{external, kBuiltIn, {}, {}}}); });
    VTDesktopAdapter protectedAdapter;
    protectedAdapter.protectNativeFullscreenOwnership();
    EXPECT_FALSE(adapt(protectedAdapter));
    EXPECT_EQ(onlineIDs(), (std::vector<uint32_t>{kBuiltIn, external}));
}

TEST_F(DesktopAdapterTest, AThirdDisplayBlocksEveryStepGatedByThePreimage) {
    VTDesktopAdapter normal;
    ASSERT_TRUE(adapt(normal));
    expectRefusedWithThirdDisplay("adapt", [&] { return adapt(normal, 1920, 1080, 2); });
    expectRefusedWithThirdDisplay("settle", [&] { return normal.settleWithWidth(1280, 720, 2); });
    expectRefusedWithThirdDisplay("preimage", [&] { return normal.ownedDisplayPreimageMatches(); });
    expectRefusedWithThirdDisplay("close", [&] { return normal.closeChecked(); });
    EXPECT_EQ(normal.normalClosePhase(), 0);
    ASSERT_TRUE(normal.closeChecked());

    VTDesktopAdapter native;
    native.protectNativeFullscreenOwnership();
    ASSERT_TRUE(adapt(native));
    // Each step of the restore refuses while the third display is online, then runs once it is gone.
    const std::vector<std::pair<const char*, std::function<bool()>>> steps{
        {"normalize", [&] { return native.normalizeNativeRestoreGeometry(); }},
        {"confirm geometry", [&] { return native.confirmNativeRestoreGeometry(); }},
        {"restore physical", [&] { return native.restorePhysicalKeepingNativeSurface(); }},
        {"confirm split", [&] { return native.confirmNativePhysicalRestore(); }},
        {"release", [&] { return native.releaseNativeRestoreSurface(); }},
        {"released ready", [&] { return native.nativeReleasedRestoreReady(); }},
    };
    for (const auto& [name, step] : steps) {
        expectRefusedWithThirdDisplay(name, step);
        ASSERT_TRUE(step()) << name;
    }
}

TEST_F(DesktopAdapterTest, SettleSelectsTheExactModeThenConfirmsOnTheNextCall) {
    VTDesktopAdapter adapter;
    ASSERT_TRUE(adapt(adapter));
    // Resizing while mirrored leaves the platform's scale-1 choice in place.
    ASSERT_TRUE(adapt(adapter, 1920, 1080, 2));
    const uint32_t surface = adapter.displayID();
    EXPECT_EQ(displayOf(machine(), surface).mode, (DisplayMode{960, 540, 960, 540, 2}));
    EXPECT_FALSE(adapter.settleWithWidth(1920, 1080, 3));
    EXPECT_FALSE(adapter.settleWithWidth(1920, 1080, 2));
    EXPECT_EQ(displayOf(machine(), surface).mode, (DisplayMode{960, 540, 1920, 1080, 1}));
    EXPECT_TRUE(adapter.settleWithWidth(1920, 1080, 2));
    EXPECT_TRUE(adapter.settleWithWidth(1920, 1080, 2));
    EXPECT_TRUE(adapter.closeChecked());
    expectBuiltInAsItWas();
}

TEST_F(DesktopAdapterTest, ModeSelectionTriesTwentyTimesTwentyFiveMillisecondsApart) {
    for (const uint32_t refusals : {19u, 20u}) {
        SCOPED_TRACE(refusals);
        addFault("completeDisplayConfiguration", FaultEffect::fail, nullptr, refusals);
        VTDesktopAdapter adapter;
        const uint64_t start = clock().uptimeNanoseconds();
        ASSERT_TRUE(adapt(adapter));
        EXPECT_EQ(clock().uptimeNanoseconds() - start, 19 * 25'000'000ULL);
        const bool selected = refusals < 20;
        EXPECT_EQ(displayOf(machine(), adapter.displayID()).mode.pixelWidth, selected ? 1280 : 640);
        EXPECT_EQ(adapter.settleWithWidth(1280, 720, 2), selected);
        EXPECT_TRUE(adapter.settleWithWidth(1280, 720, 2));
        EXPECT_TRUE(adapter.closeChecked());
    }
}

struct FailedAdaptation {
    const char* name;
    bool native;
    uint64_t scale;
    std::vector<sim::FaultRule> faults;
};

TEST_F(DesktopAdapterTest, AFailedAdaptationClosesTheDisplayItCreatedAndLeavesNoMirror) {
    const json thirdDisplay = json::array({{{"command", "addDisplay"}, {"mode", DisplayMode{800, 600, 800, 600, 1}}}});
    const std::vector<FailedAdaptation> cases{
        {"every mode refused (display kept by the platform)", true, 1,
         {{"applyVirtualDisplaySettings", 0, 2, FaultEffect::fail, nullptr}}},
        {"mirror configuration refused", true, 1, {{"completeDisplayConfiguration", 0, 1, FaultEffect::fail, 1004}}},
        {"mirror reported but not made", true, 1, {{"completeDisplayConfiguration", 0, 1, FaultEffect::returnValue, 0}}},
        {"mirror made, preimage unrecordable", true, 2,
         {{"completeDisplayConfiguration", 1, 1, FaultEffect::mutate, thirdDisplay}}},
        {"mirror made, preimage unrecordable (normal)", false, 2,
         {{"completeDisplayConfiguration", 1, 1, FaultEffect::mutate, thirdDisplay}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulatedMac().reset();
        for (const auto& rule : c.faults) addFault(rule.operation, rule.effect, rule.value, rule.count, rule.skip);
        VTDesktopAdapter adapter;
        if (c.native) adapter.protectNativeFullscreenOwnership();
        EXPECT_FALSE(adapt(adapter, 1280, 720, c.scale));
        const auto state = machine();
        for (const auto& display : state.displays) {
            EXPECT_FALSE(display.virtualDisplay) << "display " << display.id << " left online";
            EXPECT_FALSE(display.mirrorOf) << "display " << display.id << " left mirroring";
        }
        EXPECT_EQ(displayOf(state, kBuiltIn).mode, kBuiltInMode);
        EXPECT_TRUE(displayOf(state, kBuiltIn).isMain);
        EXPECT_EQ(adapter.displayID(), 0u);
        if (c.native) {
            // The owner can now drop the ownership of a display that never came to be.
            EXPECT_EQ(adapter.discardUncreatedNativeFullscreenOwnership(), state.displays.size() == 1);
        }
    }
}

TEST_F(DesktopAdapterTest, DiscardingUncreatedOwnershipNeedsTheBuiltInDisplayUntouched) {
    VTDesktopAdapter adapter;
    EXPECT_FALSE(adapter.discardUncreatedNativeFullscreenOwnership());
    adapter.protectNativeFullscreenOwnership();
    addFault("createVirtualDisplay", FaultEffect::fail);
    EXPECT_FALSE(adapt(adapter));
    ASSERT_TRUE(adapter.originalMode());
    simulatedMac().transact(
        [](sim::SimState& state) { state.configureDisplays({{kBuiltIn, {}, {}, DisplayMode{1352, 878, 2704, 1756, 2}}}); });
    EXPECT_FALSE(adapter.discardUncreatedNativeFullscreenOwnership());
    simulatedMac().transact([](sim::SimState& state) { state.configureDisplays({{kBuiltIn, {}, {}, kBuiltInMode}}); });
    EXPECT_TRUE(adapter.discardUncreatedNativeFullscreenOwnership());
    EXPECT_FALSE(adapter.protectedNativeFullscreen());
    EXPECT_FALSE(adapter.originalMode());
    EXPECT_EQ(adapter.physicalDisplayID(), 0u);
    EXPECT_TRUE(adapter.closeChecked());
}

TEST_F(DesktopAdapterTest, CloseCheckedAnswersFromWhereTheCloseStands) {
    VTDesktopAdapter untouched;
    EXPECT_TRUE(untouched.closeChecked());
    VTDesktopAdapter protectedAdapter;
    protectedAdapter.protectNativeFullscreenOwnership();
    EXPECT_FALSE(protectedAdapter.closeChecked());

    // Somebody already gave the built-in display back: no configuration is made.
    VTDesktopAdapter restoredElsewhere;
    ASSERT_TRUE(adapt(restoredElsewhere));
    simulatedMac().transact([](sim::SimState& state) {
        state.configureDisplays({{kBuiltIn, 0, std::pair(0, 0), kBuiltInMode}});
    });
    addFault("beginDisplayConfiguration", FaultEffect::fail);
    EXPECT_TRUE(restoredElsewhere.closeChecked());
    EXPECT_TRUE(machine().hasFault("beginDisplayConfiguration"));
    EXPECT_EQ(onlineIDs(), std::vector<uint32_t>{kBuiltIn});
    simulatedMac().reset();

    // The window server is slow to remove the private display: the close waits for it.
    VTDesktopAdapter lingering;
    ASSERT_TRUE(adapt(lingering));
    const uint32_t surface = lingering.displayID();
    addFault("releaseVirtualDisplay", FaultEffect::fail);
    EXPECT_FALSE(lingering.closeChecked());
    EXPECT_EQ(lingering.normalClosePhase(), 2);
    EXPECT_FALSE(lingering.normalCloseReady());
    EXPECT_FALSE(adapt(lingering)) << "adapting after the close started";
    disconnectDisplay(surface);
    EXPECT_TRUE(lingering.closeChecked());
    expectBuiltInAsItWas();
}

TEST_F(DesktopAdapterTest, PreimageNeedsExactlyTheNamedDisplaysOnline) {
    EXPECT_TRUE(VTNativeDisplayPreimage(kBuiltIn, 0));
    EXPECT_FALSE(VTNativeDisplayPreimage(0, 0));
    EXPECT_FALSE(VTNativeDisplayPreimage(kBuiltIn, kBuiltIn));
    EXPECT_FALSE(VTNativeDisplayPreimage(kBuiltIn, 9));
    const uint32_t external = connectDisplay();
    EXPECT_FALSE(VTNativeDisplayPreimage(kBuiltIn, 0));
    const auto both = VTNativeDisplayPreimage(external, kBuiltIn);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->at("states")[0].at("id"), external);
    EXPECT_EQ(both->at("states")[1].at("main"), 1);
    addFault("displayMode", FaultEffect::fail);
    EXPECT_FALSE(VTNativeDisplayPreimage(external, kBuiltIn));
    addFault("displayBounds", FaultEffect::returnValue, nullptr);
    EXPECT_FALSE(VTNativeDisplayPreimage(external, kBuiltIn));
}

}  // namespace
