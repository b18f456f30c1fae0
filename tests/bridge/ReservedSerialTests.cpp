#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "native/bridge/VTDesktopAdapter.h"
#include "native/bridge/VTVirtualDisplay.h"
#include "tests/bridge/BridgeTest.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using vantoro::testing::runTask;

namespace {

class ReservedSerialTest : public vantoro::testing::BridgeTest {};

constexpr uint32_t kBase = 0x565401;

TEST_F(ReservedSerialTest, AdaptersSkipSerialsOfOnlineDisplaysOfTheVendorAndOfOtherAdapters) {
    connectDisplay(VTVirtualDisplay::kVendorID, kBase);
    connectDisplay(0x10AC, kBase + 1);  // another vendor's serial does not count
    auto first = std::make_unique<VTDesktopAdapter>();
    auto second = std::make_unique<VTDesktopAdapter>();
    EXPECT_EQ(first->plannedSerial(), kBase + 1);
    EXPECT_EQ(second->plannedSerial(), kBase + 2);
    first.reset();
    EXPECT_EQ(VTDesktopAdapter().plannedSerial(), kBase + 1);
}

TEST_F(ReservedSerialTest, AdaptedDisplayCarriesItsSerialAndTheNextAdapterTakesAnother) {
    VTDesktopAdapter adapting;
    ASSERT_TRUE(runTask(adapting.adaptWithWidth(1280, 720, 1)));
    EXPECT_EQ(displayOf(machine(), adapting.displayID()).serial, adapting.plannedSerial());
    VTDesktopAdapter next;
    EXPECT_NE(next.plannedSerial(), adapting.plannedSerial());
}

TEST_F(ReservedSerialTest, WhenAllCandidatesAreHeldTheFallbackIsNotReservedNorReleased) {
    std::vector<std::unique_ptr<VTDesktopAdapter>> holders;
    for (uint32_t i = 0; i < 32; ++i) {
        holders.push_back(std::make_unique<VTDesktopAdapter>());
        EXPECT_EQ(holders.back()->plannedSerial(), kBase + i);
    }
    auto overflow = std::make_unique<VTDesktopAdapter>();
    EXPECT_EQ(overflow->plannedSerial(), kBase);
    // Destroying the adapter with the fallback leaves the first adapter's reservation in place.
    overflow.reset();
    holders[1].reset();
    EXPECT_EQ(VTDesktopAdapter().plannedSerial(), kBase + 1);
    EXPECT_EQ(VTDesktopAdapter().plannedSerial(), kBase + 1);
}

}  // namespace
