#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/NativeFrameDiagnostics.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

constexpr int32_t kPid = 4'194'400;
constexpr uint64_t kEpoch = 1'700'000'000'000'000;

NativeDiagnosticFrameTarget target(uint32_t window,
                                   NativeDiagnosticFrameTarget::Phase phase = NativeDiagnosticFrameTarget::Phase::settled) {
    return NativeDiagnosticFrameTarget{Window{window, kPid, kEpoch}, 5, Rect{10, 20, 800, 600}, phase, false};
}

json entry(json number, json pid = kPid) {
    return {{"kCGWindowNumber", number},
            {"kCGWindowOwnerPID", pid},
            {"kCGWindowLayer", 0},
            {"kCGWindowBounds", {{"X", 11}, {"Y", 21}, {"Width", 801}, {"Height", 601}}},
            {"kCGWindowIsOnscreen", true}};
}

// The window-list read over a fixed list and a fixed owner epoch.
NativeFrameDiagnostics::Lookup over(json list, uint64_t epoch = kEpoch) {
    return [list, epoch](const NativeDiagnosticFrameTarget& wanted) {
        return NativeFrameDiagnostics::readQualified(
            wanted, [list] { return std::optional(list); }, [epoch](int32_t) { return epoch; });
    };
}

TEST(NativeFrameDiagnosticsTest, TheFirstTwoTargetsAreReadInOrder) {
    const json list = json::array({entry(7), entry(8), entry(9)});
    const auto windows = NativeFrameDiagnostics::sample(
        {target(8, NativeDiagnosticFrameTarget::Phase::effectUnknown), target(7), target(9)}, 42.5, over(list));
    ASSERT_EQ(windows.size(), 2u);
    DiagnosticWindow expected;
    expected.slot = 0;
    expected.target = DiagnosticRect{10, 20, 800, 600};
    expected.geometrySource = expected.targetSource = DiagnosticWindow::journal;
    expected.cgActual = DiagnosticRect{11, 21, 801, 601};
    expected.cgSampledAt = 42.5;
    expected.cgStatus = DiagnosticWindow::boundsRead;
    expected.cgOnscreen = true;
    expected.ledgerPhase = 1;
    EXPECT_EQ(windows[0], expected);
    EXPECT_EQ(windows[1].slot, 1);
    EXPECT_EQ(windows[1].ledgerPhase, 2);
    EXPECT_TRUE(NativeFrameDiagnostics::sample({target(7)}, std::numeric_limits<double>::infinity(), over(list)).empty());
}

TEST(NativeFrameDiagnosticsTest, AnInconsistentListOrOwnerQualifiesNoEntry) {
    json huge = json::array();
    for (uint32_t number = 1; number <= 8'193; ++number) huge.push_back(entry(number));
    struct Case {
        const char* name;
        json list;
        uint64_t epoch;
    };
    const Case cases[] = {
        {"a number twice", json::array({entry(7), entry(8), entry(8)}), kEpoch},
        {"an entry without a number", json::array({entry(7), json{{"kCGWindowOwnerPID", kPid}}}), kEpoch},
        {"number 0", json::array({entry(7), entry(0)}), kEpoch},
        {"a number that is text", json::array({entry(7), entry("8")}), kEpoch},
        {"the window missing", json::array({entry(8)}), kEpoch},
        {"8,193 entries", huge, kEpoch},
        {"the pid reused by another process", json::array({entry(7)}), kEpoch + 1},
        {"the owner unreadable", json::array({entry(7)}), 0},
    };
    for (const auto& test : cases) {
        const auto windows = NativeFrameDiagnostics::sample({target(7), target(9)}, 1, over(test.list, test.epoch));
        ASSERT_EQ(windows.size(), 2u) << test.name;
        for (const auto& window : windows) {
            EXPECT_EQ(window.cgStatus, DiagnosticWindow::noQualifiedEntry) << test.name;
            EXPECT_FALSE(window.cgActual) << test.name;
        }
    }
    huge.erase(huge.size() - 1);
    EXPECT_EQ(NativeFrameDiagnostics::sample({target(7)}, 1, over(huge))[0].cgStatus, DiagnosticWindow::boundsRead)
        << "8,192 entries are read";
}

TEST(NativeFrameDiagnosticsTest, TheOwnerMustStillBeTheSameAfterTheRead) {
    int reads = 0;
    const auto epochs = [&reads](int32_t) { return ++reads == 1 ? kEpoch : kEpoch + 5; };
    EXPECT_FALSE(NativeFrameDiagnostics::readQualified(
        target(7), [] { return std::optional(json::array({entry(7)})); }, epochs));
    EXPECT_EQ(reads, 2);
    EXPECT_FALSE(NativeFrameDiagnostics::readQualified(
        target(7), [] { return std::optional<json>(); }, [](int32_t) { return kEpoch; }))
        << "no list";
}

TEST(NativeFrameDiagnosticsTest, AnEntryThatIsNotTheWindowOrHasNoBoundsSaysSo) {
    const auto windows = NativeFrameDiagnostics::sample({target(7)}, 1, over(json::array({entry(7, kPid + 1)})));
    EXPECT_EQ(windows[0].cgStatus, DiagnosticWindow::entryMismatch) << "another owner pid";
    EXPECT_FALSE(windows[0].cgActual);
    EXPECT_FALSE(windows[0].cgOnscreen) << "nothing of another window is reported";

    json heightless = entry(7);
    heightless["kCGWindowBounds"].erase("Height");
    heightless["kCGWindowIsOnscreen"] = 1;
    const auto unreadable = NativeFrameDiagnostics::sample({target(7)}, 1, over(json::array({heightless})));
    EXPECT_EQ(unreadable[0].cgStatus, DiagnosticWindow::boundsUnreadable);
    EXPECT_FALSE(unreadable[0].cgActual);
    EXPECT_FALSE(unreadable[0].cgOnscreen) << "a number is no on-screen flag";
}

class NativeFrameDiagnosticsMacTest : public VantoroTest {};

TEST_F(NativeFrameDiagnosticsMacTest, TheWindowServerListAndProcessTableAreReadAsTheyStand) {
    int32_t pid = 0;
    uint32_t number = 0;
    simulatedMac().transact([&](sim::SimState& state) {
        pid = SimScenario::addApp(state, "Editor");
        number = SimScenario::addWindow(state, pid, {state.display(1)->currentSpace}, {40, 50, 700, 500});
    });
    const uint64_t epoch = NativeSpacesSession::diagnosticProcessEpoch(pid);
    ASSERT_NE(epoch, 0u);
    const NativeDiagnosticFrameTarget target{Window{number, pid, epoch}, 5, Rect{0, 0, 700, 500},
                                             NativeDiagnosticFrameTarget::Phase::prepared, false};
    auto windows = NativeFrameDiagnostics::sample({target}, 3.5);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].cgStatus, DiagnosticWindow::boundsRead);
    EXPECT_EQ(windows[0].cgActual, (DiagnosticRect{40, 50, 700, 500}));
    EXPECT_EQ(windows[0].ledgerPhase, 0);

    simulatedMac().transact([&](sim::SimState& state) { state.rebirthProcess(pid); });
    windows = NativeFrameDiagnostics::sample({target}, 4.5);
    EXPECT_EQ(windows[0].cgStatus, DiagnosticWindow::noQualifiedEntry) << "the owner was reborn under the same pid";
    EXPECT_FALSE(windows[0].cgActual);
}

}  // namespace
}  // namespace vantoro::testing
