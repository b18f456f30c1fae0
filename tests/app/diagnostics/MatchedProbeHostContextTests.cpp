#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/MatchedProbeHostContext.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

constexpr int32_t kOwnPid = 900;
const platform::Rect kPhysical{0, 0, 1512, 982};

json row(uint32_t number, int32_t pid, double x, double y, double width, double height, json layer = 0) {
    return {{"kCGWindowNumber", number},
            {"kCGWindowOwnerPID", pid},
            {"kCGWindowLayer", layer},
            {"kCGWindowBounds", {{"X", x}, {"Y", y}, {"Width", width}, {"Height", height}}}};
}

std::vector<uint32_t> listed(const json& rows) {
    MatchedProbeHostContext context;
    context.collectWindows(rows, kPhysical, kOwnPid);
    EXPECT_EQ(context.windowReadStatus, MatchedProbeHostContext::read);
    std::vector<uint32_t> numbers;
    for (const auto& window : context.windows) numbers.push_back(window.id);
    return numbers;
}

TEST(MatchedProbeHostContextTest, OnlyLargeLayerZeroWindowsOfOtherProcessesOnThePhysicalDisplayAreListed) {
    const json rows = json::array({
        row(1, 4'200'001, 0, 0, 800, 600), row(2, kOwnPid, 0, 0, 800, 600),  // this process
        row(3, 4'200'001, 0, 0, 800, 600, 25),                               // another layer
        row(4, 4'200'001, 0, 0, 800, 600, 0.5),                              // a layer that is no integer
        row(5, 4'200'001, 0, 0, 160, 600),                                   // not wider than 160
        row(6, 4'200'001, 0, 0, 600, 120),                                   // not taller than 120
        row(7, 4'200'001, 1512, 0, 800, 600),                                // entirely on the display to the right
        row(8, 4'200'001, -1'500'000, 0, 3'000'000, 600),                    // beyond sane coordinates
        json{{"kCGWindowNumber", 9}, {"kCGWindowLayer", 0}},                 // no owner, no bounds
        row(10, 4'200'002, -100, -100, 161, 121),                            // overlaps the corner
    });
    EXPECT_EQ(listed(rows), (std::vector<uint32_t>{1, 10}));
}

TEST(MatchedProbeHostContextTest, TheListKeepsTheFirstEightAndDistrustsAnOverlongList) {
    json ten = json::array();
    for (uint32_t number = 1; number <= 10; ++number) ten.push_back(row(number, 4'200'001, 0, 0, 800, 600));
    EXPECT_EQ(listed(ten), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    json full = json::array();
    for (size_t i = 0; i < MatchedProbeHostContext::maxListEntries - 1; ++i) full.push_back(row(1, kOwnPid, 0, 0, 800, 600));
    full.push_back(row(99, 4'200'001, 0, 0, 800, 600));
    EXPECT_EQ(listed(full), std::vector<uint32_t>{99}) << "a list of exactly 8,192 entries is scanned to its end";

    full.push_back(row(100, 4'200'001, 0, 0, 800, 600));
    MatchedProbeHostContext context;
    context.collectWindows(full, kPhysical, kOwnPid);
    EXPECT_EQ(context.windowReadStatus, MatchedProbeHostContext::tooManyEntries);
    EXPECT_TRUE(context.windows.empty());
}

TEST(MatchedProbeHostContextTest, AnUnreadableListIsUnavailableAndTheRecordKeepsEveryKey) {
    for (const auto& rows : {std::optional<json>{}, std::optional<json>(json::object()), std::optional<json>(json::array({1}))}) {
        MatchedProbeHostContext context;
        context.collectWindows(rows, kPhysical, kOwnPid);
        EXPECT_EQ(context.windowReadStatus, MatchedProbeHostContext::unavailable);
        EXPECT_TRUE(context.windows.empty());
    }
    MatchedProbeHostContext context;
    std::vector<std::string> keys;
    const auto written = context.toJson();
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"sampledAt", "generation", "frontPID", "sourceDisplay", "physicalDisplay",
                                              "sourceSpace", "physicalSpace", "sourceWidth", "sourceHeight", "configuredWidth",
                                              "configuredHeight", "windowReadStatus", "windows", "selectedLayoutWindows"}));
    EXPECT_TRUE(context.usable());
    context.sampledAt = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(context.usable());
}

}  // namespace
}  // namespace vantoro::testing
