#include <gtest/gtest.h>

#include "native/bridge/VTVirtualDisplay.h"
#include "platform/encoding/RandomSource.h"
#include "platform/files/UserDefaults.h"
#include "tests/bridge/BridgeTest.h"

using namespace vantoro;
using vantoro::sim::FaultEffect;

namespace {

class VirtualDisplayTest : public vantoro::testing::BridgeTest {};

struct SizeCase {
    uint64_t width;
    uint64_t height;
    uint64_t scale;
    bool accepted;
};

TEST_F(VirtualDisplayTest, SizeLimitsAndScalesHoldForCreateAndResize) {
    const std::vector<SizeCase> cases{
        {640, 360, 1, true},     {3840, 2160, 1, true},   {2160, 3840, 1, true},  {2160, 3840, 2, true},
        {1280, 720, 2, true},    {639, 360, 1, false},    {640, 359, 1, false},   {3841, 2160, 1, false},
        {2161, 2161, 1, false},  {1280, 720, 0, false},   {1280, 720, 3, false},
    };
    VTVirtualDisplay resized;
    ASSERT_TRUE(resized.createWithWidth(1280, 720, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " scale " + std::to_string(c.scale));
        VTVirtualDisplay created;
        EXPECT_EQ(created.createWithWidth(c.width, c.height, c.scale), c.accepted);
        EXPECT_EQ(created.displayID() != 0, c.accepted);
        EXPECT_EQ(onlineIDs().size(), c.accepted ? 3u : 2u);
        if (c.accepted) {
            const auto mode = displayOf(machine(), created.displayID()).mode;
            EXPECT_EQ(mode.pointWidth, static_cast<int64_t>(c.width / c.scale));
            EXPECT_EQ(mode.pointHeight, static_cast<int64_t>(c.height / c.scale));
        }
        const auto before = displayOf(machine(), resized.displayID()).mode;
        EXPECT_EQ(resized.resizeWithWidth(c.width, c.height, c.scale), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(displayOf(machine(), resized.displayID()).mode, before);
        }
    }
}

TEST_F(VirtualDisplayTest, CreatesTheDescribedDisplayWithANewIdentityAndRemovesItOnClose) {
    VTVirtualDisplay surface;
    surface.setPlannedSerial(0x565401);
    ASSERT_TRUE(surface.createWithWidth(1280, 720, 1));
    const sim::Display first = displayOf(machine(), surface.displayID());
    EXPECT_EQ(first.name, "Vantoro Private Display");
    EXPECT_EQ(first.vendorID, 0x5654u);
    EXPECT_EQ(first.productID, 1u);
    EXPECT_EQ(first.serial, 0x565401u);
    ASSERT_TRUE(first.virtualDisplay);
    EXPECT_EQ(first.virtualDisplay->maxPixelsWide, 3840u);
    EXPECT_EQ(first.virtualDisplay->maxPixelsHigh, 3840u);
    EXPECT_NE(first.uuid, displayOf(machine(), kBuiltIn).uuid);
    EXPECT_EQ(first.mode, (platform::DisplayMode{1280, 720, 1280, 720, 1}));

    surface.close();
    EXPECT_EQ(surface.displayID(), 0u);
    EXPECT_FALSE(surface.screen());
    EXPECT_EQ(onlineIDs(), std::vector<uint32_t>{kBuiltIn});

    ASSERT_TRUE(surface.createWithWidth(1280, 720, 1));
    const sim::Display second = displayOf(machine(), surface.displayID());
    EXPECT_NE(second.id, first.id);
    EXPECT_NE(second.uuid, first.uuid);
}

TEST_F(VirtualDisplayTest, WithoutAPlannedSerialTheSerialIsRandomAndNeverZero) {
    platform::SeededRandom seeded(42);
    platform::RandomSource::setCurrent(&seeded);
    VTVirtualDisplay surface;
    const bool created = surface.createWithWidth(1280, 720, 1);
    platform::RandomSource::setCurrent(nullptr);
    ASSERT_TRUE(created);
    platform::SeededRandom replay(42);
    const uint32_t expected = static_cast<uint32_t>(1 + replay.next64() % 16'777'215);
    EXPECT_EQ(displayOf(machine(), surface.displayID()).serial, expected);
    EXPECT_GE(expected, 1u);
}

struct RefreshCase {
    const char* name;
    std::optional<bool> offers120;
    uint32_t refusals;
    bool created;
    double rate;
};

TEST_F(VirtualDisplayTest, OffersOneHundredTwentyHertzThenSixtyUnlessTheDefaultsSayNo) {
    const std::vector<RefreshCase> cases{
        {"key absent", std::nullopt, 0, true, 120},   {"key absent, 120 refused", std::nullopt, 1, true, 60},
        {"key true", true, 0, true, 120},             {"key false", false, 0, true, 60},
        {"key false, 60 refused", false, 1, false, 0}, {"both refused", std::nullopt, 2, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto defaults = platform::UserDefaults::standard();
        if (c.offers120) {
            defaults.setBool("vantoro.virtualDisplay120.v1", *c.offers120);
        } else {
            defaults.remove("vantoro.virtualDisplay120.v1");
        }
        ASSERT_TRUE(defaults.synchronize());
        if (c.refusals) addFault("applyVirtualDisplaySettings", FaultEffect::fail, nullptr, c.refusals);
        VTVirtualDisplay surface;
        EXPECT_EQ(surface.createWithWidth(1280, 720, 1), c.created);
        // A refusal the display never asked for would still be pending.
        EXPECT_FALSE(machine().hasFault("applyVirtualDisplaySettings"));
        if (c.created) {
            EXPECT_EQ(displayOf(machine(), surface.displayID()).virtualDisplay->refreshRate, c.rate);
        } else {
            // A failed creation closes what it made.
            EXPECT_EQ(onlineIDs(), std::vector<uint32_t>{kBuiltIn});
        }
    }
}

TEST_F(VirtualDisplayTest, AMissingPrivateClassCreatesNothing) {
    for (const char* name :
         {"CGVirtualDisplayDescriptor", "CGVirtualDisplay", "CGVirtualDisplaySettings", "CGVirtualDisplayMode"}) {
        SCOPED_TRACE(name);
        addFault(std::string("lookUpClass:") + name, FaultEffect::fail);
        VTVirtualDisplay surface;
        EXPECT_FALSE(surface.createWithWidth(1280, 720, 1));
        EXPECT_EQ(surface.displayID(), 0u);
        EXPECT_EQ(onlineIDs(), std::vector<uint32_t>{kBuiltIn});
    }
    VTVirtualDisplay surface;
    ASSERT_TRUE(surface.createWithWidth(1280, 720, 1));
    addFault("lookUpClass:CGVirtualDisplayMode", FaultEffect::fail);
    EXPECT_FALSE(surface.resizeWithWidth(1920, 1080, 1));
    EXPECT_EQ(displayOf(machine(), surface.displayID()).mode.pointWidth, 1280);
}

TEST_F(VirtualDisplayTest, PlatformExceptionsAreAnsweredFalseAndPreserveOnFailureKeepsTheDisplay) {
    addFault("createVirtualDisplay", FaultEffect::fail, "exception");
    VTVirtualDisplay raising;
    EXPECT_FALSE(raising.createWithWidth(1280, 720, 1));
    EXPECT_EQ(onlineIDs(), std::vector<uint32_t>{kBuiltIn});

    addFault("applyVirtualDisplaySettings", FaultEffect::fail, "exception");
    VTVirtualDisplay closed;
    EXPECT_FALSE(closed.createWithWidth(1280, 720, 1));
    EXPECT_EQ(closed.displayID(), 0u);
    EXPECT_EQ(onlineIDs(), std::vector<uint32_t>{kBuiltIn});

    addFault("applyVirtualDisplaySettings", FaultEffect::fail, "exception");
    VTVirtualDisplay preserved;
    preserved.setPreserveOnFailure(true);
    EXPECT_FALSE(preserved.createWithWidth(1280, 720, 1));
    ASSERT_NE(preserved.displayID(), 0u);
    EXPECT_EQ(onlineIDs(), (std::vector<uint32_t>{kBuiltIn, preserved.displayID()}));
    // The owner decides: here it resizes the kept display.
    EXPECT_TRUE(preserved.resizeWithWidth(1280, 720, 1));
}

}  // namespace
