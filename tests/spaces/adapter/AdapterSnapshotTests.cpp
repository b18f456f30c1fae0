#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/types/AXError.h"
#include "platform/mac/WindowServer.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/spaces/KillPointRows.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using ojson = nlohmann::ordered_json;
using sim::FaultEffect;
using sim::SimState;
using Case = NativeSpaceFailure::Case;

namespace {

using AdapterSnapshotTest = AdapterScenarioTest;

std::string entry(uint32_t id, int32_t pid, const std::vector<uint64_t>& spaces, bool onscreen) {
    return ojson{{"id", id}, {"pid", pid}, {"spaces", spaces}, {"onscreen", onscreen}}.dump();
}

TEST_F(AdapterSnapshotTest, TheDesktopAsTheKindTableGivesIt) {
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, run());
    const Snapshot snapshot = adapter.snapshot();
    const auto& s = scenario;

    EXPECT_EQ(snapshot.spaces, (std::vector<Space>{{s.d1, 1, true}, {s.d2, 1, true}, {s.d3, 1, true}, {s.fullscreen, 1, false}}));
    EXPECT_EQ(snapshot.membership, (Membership{{s.editorWindow(s.first), {s.d1}},
                                               {s.editorWindow(s.second), {s.d1}},
                                               {s.editorWindow(s.everywhere), {s.d1, s.d2, s.d3}},
                                               {s.editorWindow(s.minimized), {s.d1}},
                                               {s.editorWindow(s.dialog), {s.d1}},
                                               {s.editorWindow(s.fullscreenWindow), {s.fullscreen}},
                                               {s.editorWindow(s.elsewhere), {s.d2}}}))
        << "the accessory app's window is nowhere";
    const std::set<Window> standard{s.editorWindow(s.first), s.editorWindow(s.second)};
    EXPECT_EQ(adapter.actionableWindows(), standard);
    EXPECT_EQ(adapter.visibleActionableWindows(), standard);
    std::set<Window> bound;
    for (const auto& [window, element] : adapter.bindings()) {
        bound.insert(window);
        EXPECT_EQ(element.windowNumber(), window.id);
    }
    EXPECT_EQ(bound, standard);
    EXPECT_EQ(adapter.excludedWindows(), 4) << "all Spaces, minimized, dialog, and the standard window off screen";
    EXPECT_EQ(adapter.censusClassifications(), (std::map<Window, int64_t>{{s.editorWindow(s.first), 1},
                                                                         {s.editorWindow(s.second), 1},
                                                                         {s.editorWindow(s.minimized), 2},
                                                                         {s.editorWindow(s.dialog), 3}}));
    EXPECT_EQ(adapter.censusMinimized(), std::set<Window>{s.editorWindow(s.minimized)});
    EXPECT_EQ(adapter.censusUnresolved(), std::set<Window>{s.editorWindow(s.elsewhere)});

    ASSERT_TRUE(adapter.admissionRaw());
    EXPECT_EQ(adapter.admissionRaw()->validated().size(), 7u);
    EXPECT_EQ(adapter.admissionRaw()->allWindowIDs.size(), 7u) << "the rows of the regular app, none other";
    EXPECT_FALSE(adapter.admissionRaw()->twoCompletePasses);

    EXPECT_EQ(onlyReceipt("census-baseline-"),
              "[" + entry(s.elsewhere, s.editor, {s.d2}, false) + "," + entry(s.fullscreenWindow, s.editor, {s.fullscreen}, false) +
                  "," + entry(s.everywhere, s.editor, {s.d1, s.d2, s.d3}, true) + "," + entry(s.minimized, s.editor, {s.d1}, false) +
                  "," + entry(s.dialog, s.editor, {s.d1}, true) + "," + entry(s.second, s.editor, {s.d1}, true) + "," +
                  entry(s.first, s.editor, {s.d1}, true) + "," + entry(s.accessory, s.helper, {s.d1}, true) + "]");
    EXPECT_TRUE(adapter.wroteBaselineCensus());

    EXPECT_EQ(adapter.snapshot(), snapshot);
    EXPECT_EQ(receipts("census-baseline-").size(), 1u) << "one baseline per adapter";
}

// The baseline was published whole before: a regression row. Killed at every
// call of a snapshot's writes, the run holds no baseline or the whole one, and
// no other name beside it.
TEST_F(AdapterSnapshotTest, AKilledSnapshotLeavesTheBaselineAbsentOrWhole) {
    std::unique_ptr<NativeSpaceAdapter> adapter;
    killAtEveryCall({
        "census baseline",
        [&] {
            for (const auto& file : receipts("census-baseline-")) std::filesystem::remove(file);
            adapter = std::make_unique<NativeSpaceAdapter>(NativeSpacePolicy::ownerQualification, run());
        },
        [&] { adapter->snapshot(); },
        [&] { return run(); },
        [&] {
            std::string seen = "baselines:";
            for (const auto& file : receipts("census-baseline-")) {
                seen += " " + file.filename().string() + " " + ReceiptFiles::read(file);
            }
            return seen;
        },
        {},
    });
}

TEST_F(AdapterSnapshotTest, AnOnScreenWindowHiddenFromAccessibilityHoldsTheSnapshotWithAReceipt) {
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, run());
    const auto& s = scenario;
    hideFromAccessibility(s.editor, s.first);
    const auto failure = failureOf([&] { adapter.snapshot(); });
    EXPECT_EQ(failure, Case::censusEvidence);
    EXPECT_EQ(std::string(failure.what()), "Desktop census is incomplete. id=" + std::to_string(s.first) + ",pid=" +
                                               std::to_string(s.editor) + ",spaces=[" + std::to_string(s.d1) +
                                               "],onscreen=true");
    const auto row = [](uint32_t id, int subrole) { return ojson{{"id", id}, {"subrole", subrole}}.dump(); };
    EXPECT_EQ(onlyReceipt("census-held-"), "{\"format\":1,\"pid\":" + std::to_string(s.editor) + ",\"missing\":[" +
                                              entry(s.first, s.editor, {s.d1}, true) + "],\"ax\":[" + row(s.second, 1) + "," +
                                              row(s.dialog, 2) + "," + row(s.minimized, 1) + "," + row(s.everywhere, 4) + "]}");
    EXPECT_TRUE(receipts("census-baseline-").empty()) << "the pass never got that far";
}

TEST_F(AdapterSnapshotTest, HeldEvidenceNamesTheFirstEightWindowsByNumber) {
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    std::vector<uint32_t> hidden;
    change([&](SimState& state) {
        for (int i = 0; i < 9; ++i) hidden.push_back(SimScenario::addWindow(state, scenario.editor, {scenario.d1}, {10.0 * i, 10, 300, 300}));
    });
    for (uint32_t number : hidden) hideFromAccessibility(scenario.editor, number);
    std::string expected = "Desktop census is incomplete. ";
    for (size_t i = 0; i < 8; ++i) {
        expected += (i ? "; " : "") + std::string("id=") + std::to_string(hidden[i]) + ",pid=" + std::to_string(scenario.editor) +
                    ",spaces=[" + std::to_string(scenario.d1) + "],onscreen=true";
    }
    EXPECT_EQ(std::string(failureOf([&] { adapter.snapshot(); }).what()), expected);
    EXPECT_TRUE(receipts("census-").empty()) << "an adapter without a directory writes no receipt";
}

TEST_F(AdapterSnapshotTest, TheFullScreenAttributeDecidesWhetherAStandardWindowIsBound) {
    struct Variant {
        const char* name;
        int32_t status;
        json value;
        std::optional<std::string> evidence;
    };
    const std::string prefix = "id=" + std::to_string(scenario.first) + ",pid=" + std::to_string(scenario.editor) +
                               ",birth=" + std::to_string(scenario.editorBirth) + ",reason=2(AX-fullscreen-unreadable),status=";
    const std::vector<Variant> variants = {
        {"unsupported", platform::AXError::attributeUnsupported, nullptr, std::nullopt},
        {"false", platform::AXError::success, false, std::nullopt},
        {"no value", platform::AXError::success, nullptr, prefix + "0"},
        {"not a Boolean", platform::AXError::success, "no", prefix + "0"},
        {"cannot complete", platform::AXError::cannotComplete, nullptr, prefix + "-25204"},
    };
    for (const auto& variant : variants) {
        change([](SimState& state) { state.accessibility.clear(); });
        answer(scenario.editor, scenario.first, "AXFullScreen", variant.status, variant.value);
        NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
        if (!variant.evidence) {
            adapter.snapshot();
            EXPECT_EQ(adapter.bindings().count(scenario.editorWindow(scenario.first)), 1u) << variant.name;
            EXPECT_EQ(adapter.actionableWindows().count(scenario.editorWindow(scenario.first)), 1u) << variant.name;
            continue;
        }
        const auto failure = failureOf([&] { adapter.snapshot(); });
        EXPECT_EQ(failure, NativeSpaceFailure::censusEvidence(*variant.evidence)) << variant.name;
    }
}

TEST_F(AdapterSnapshotTest, AFullscreenWindowOnADesktopIsClassifiedButNeitherCountedNorBound) {
    change([&](SimState& state) {
        for (auto& window : state.windows) {
            if (window.number == scenario.second) window.fullscreen = true;
        }
    });
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    adapter.snapshot();
    const Window window = scenario.editorWindow(scenario.second);
    EXPECT_EQ(adapter.censusClassifications().at(window), 4);
    EXPECT_FALSE(adapter.bindings().count(window));
    EXPECT_EQ(adapter.excludedWindows(), 4);
}

TEST_F(AdapterSnapshotTest, AccessibilityAnswersThatCannotBeTrustedFailTheSnapshot) {
    const auto& s = scenario;
    struct Variant {
        const char* name;
        uint32_t window;
        std::string attribute;
        int32_t status;
        json value;
        NativeSpaceFailure expected;
    };
    const std::vector<Variant> variants = {
        {"windows unreadable", 0, "AXWindows", platform::AXError::cannotComplete, nullptr,
         NativeSpaceFailure::censusEvidence("AXWindows read failed: pid=" + std::to_string(s.editor) + ",birth=" +
                                            std::to_string(s.editorBirth) + ", current=" + std::to_string(s.d1) +
                                            ", detail=AXWindows could not be read (AX -25204).")},
        {"windows not a list", 0, "AXWindows", 0, "windows", NativeSpaceFailure(Case::unsupported)},
        {"windows absent", 0, "AXWindows", 0, nullptr, NativeSpaceFailure(Case::unsupported)},
        {"subrole unreadable", s.second, "AXSubrole", platform::AXError::failure, nullptr, NativeSpaceFailure::ax("AXSubrole", -25200)},
        {"role unreadable", s.second, "AXRole", platform::AXError::noValue, nullptr, NativeSpaceFailure::ax("AXRole", -25212)},
        {"role of another kind", s.second, "AXRole", 0, "AXSheet", NativeSpaceFailure::censusIdentity(7, s.second, s.editor)},
        {"minimized unreadable", s.second, "AXMinimized", platform::AXError::attributeUnsupported, nullptr,
         NativeSpaceFailure::ax("AXMinimized", -25205)},
        {"minimized not a Boolean", s.second, "AXMinimized", 0, 1, NativeSpaceFailure(Case::unsupported)},
        {"another subrole", s.second, "AXSubrole", 0, "AXUnknown", NativeSpaceFailure(Case::unsupported)},
        {"no subrole", s.second, "AXSubrole", 0, nullptr, NativeSpaceFailure(Case::unsupported)},
    };
    for (const auto& variant : variants) {
        change([](SimState& state) { state.accessibility.clear(); });
        answer(s.editor, variant.window, variant.attribute, variant.status, variant.value);
        NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, run());
        EXPECT_EQ(failureOf([&] { adapter.snapshot(); }), variant.expected) << variant.name;
    }
    EXPECT_EQ(receipts("census-identity-").size(), 1u) << "the stage-7 failure left its report";
}

TEST_F(AdapterSnapshotTest, AnAppSlowerThanTheMessagingTimeOutFailsAfterTheTimeOut) {
    change([&](SimState& state) { state.setAccessibility(sim::AppAccessibility{scenario.editor, 0.2}); });
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const uint64_t before = clock().uptimeNanoseconds();
    const auto failure = failureOf([&] { adapter.snapshot(); });
    EXPECT_EQ(failure.value(), Case::censusEvidence);
    EXPECT_NE(failure.payload().text.find("detail=AXWindows could not be read (AX -25204)."), std::string::npos) << failure.payload().text;
    EXPECT_EQ(clock().uptimeNanoseconds() - before, 150'000'000u) << "the message waited for its 0.15-second time-out";

    change([&](SimState& state) { state.setAccessibility(sim::AppAccessibility{scenario.editor, 0.1}); });
    const uint64_t slowStart = clock().uptimeNanoseconds();
    adapter.snapshot();
    EXPECT_GT(clock().uptimeNanoseconds() - slowStart, 1'000'000'000u) << "slow answers, each within the time-out";
}

TEST_F(AdapterSnapshotTest, AnAppWithSixtyFiveWindowsIsUnsupported) {
    change([&](SimState& state) {
        for (int i = 0; i < 60; ++i) SimScenario::addWindow(state, scenario.editor, {scenario.d1}, {double(i), 0, 300, 300});
    });
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    EXPECT_EQ(failureOf([&] { adapter.snapshot(); }), Case::unsupported) << "65 elements in \"AXWindows\"";
}

TEST_F(AdapterSnapshotTest, AWindowMovingBetweenItsListingAndItsAccessibilityReadChangesTheCensus) {
    // Accessibility reads: the app's windows, then the front window's subrole; the window moves just before that.
    fault("axAttribute", FaultEffect::mutate,
          json::array({{{"command", "moveWindowToSpace"}, {"window", scenario.first}, {"space", scenario.d3}}}), 1);
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, run());
    EXPECT_EQ(failureOf([&] { adapter.snapshot(); }), NativeSpaceFailure::censusIdentity(4, scenario.first, scenario.editor));
    EXPECT_EQ(onlyReceipt("census-identity-"),
              ojson({{"format", 1}, {"stage", 4}, {"id", scenario.first}, {"pid", scenario.editor}, {"expected", {scenario.d1}},
                    {"observed", {scenario.d3}}, {"observedCount", 1}})
                  .dump());
}

TEST_F(AdapterSnapshotTest, AWindowClosingBeforeItsAccessibilityReadIsMissing) {
    fault("axAttribute", FaultEffect::mutate, json::array({{{"command", "closeWindow"}, {"window", scenario.first}}}));
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const auto failure = failureOf([&] { adapter.snapshot(); });
    EXPECT_EQ(failure.value(), Case::censusEvidence);
    EXPECT_EQ(failure.payload().text.rfind("id=" + std::to_string(scenario.first) + ",", 0), 0u) << failure.payload().text;
}

TEST_F(AdapterSnapshotTest, AWindowComingOnScreenDuringThePassChangesTheCensus) {
    // The second on-screen read happens after desktop 2 has become current.
    fault("onScreenWindowList", FaultEffect::mutate,
          json::array({{{"command", "setCurrentSpace"}, {"display", 1}, {"space", scenario.d2}}}), 1);
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, run());
    EXPECT_EQ(failureOf([&] { adapter.snapshot(); }), NativeSpaceFailure::censusIdentity(5, std::nullopt, std::nullopt));
    const auto& s = scenario;
    const std::vector<uint32_t> first{s.accessory, s.first, s.second, s.dialog, s.everywhere};
    const std::vector<uint32_t> second{s.everywhere, s.elsewhere};
    std::vector<uint64_t> firstSorted(first.begin(), first.end()), secondSorted(second.begin(), second.end());
    std::sort(firstSorted.begin(), firstSorted.end());
    std::sort(secondSorted.begin(), secondSorted.end());
    EXPECT_EQ(onlyReceipt("census-identity-"),
              ojson({{"format", 1}, {"stage", 5}, {"expected", firstSorted}, {"observed", secondSorted}, {"observedCount", 2}}).dump());
    EXPECT_EQ(receipts("census-baseline-").size(), 1u) << "the baseline was written before the stability check";
}

TEST_F(AdapterSnapshotTest, UnreadableSpacesAndAZeroEpochAreIdentityStagesWithReports) {
    json many = json::array();
    for (uint64_t id = 1; id <= 200; ++id) many.push_back(id);
    fault("spacesForWindows", FaultEffect::returnValue, many);
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, run());
    // The front listed row is the Helper's window.
    EXPECT_EQ(failureOf([&] { adapter.snapshot(); }), NativeSpaceFailure::censusIdentity(1, scenario.accessory, scenario.helper));
    const auto report = json::parse(onlyReceipt("census-identity-"));
    EXPECT_EQ(report["observed"].size(), 128u);
    EXPECT_EQ(report["observedCount"], 200);
    EXPECT_FALSE(report.contains("expected"));
    std::filesystem::remove(receipts("census-identity-").at(0));

    fault("processInfo", FaultEffect::fail);
    EXPECT_EQ(failureOf([&] { adapter.snapshot(); }), NativeSpaceFailure::censusIdentity(2, std::nullopt, scenario.editor));
    EXPECT_EQ(onlyReceipt("census-identity-"), ojson({{"format", 1}, {"stage", 2}, {"pid", scenario.editor}}).dump());
}

TEST_F(AdapterSnapshotTest, AFailedSnapshotLeavesTheLastSuccessfulResults) {
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    adapter.snapshot();
    const auto bindings = adapter.bindings();
    const auto actionable = adapter.actionableWindows();
    const auto visible = adapter.visibleActionableWindows();
    const auto admission = adapter.admissionRaw();
    ASSERT_FALSE(actionable.empty());

    // A listed row of window number 0 passes every check up to the admission observation, which refuses it.
    auto rows = *platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    rows.push_back({{"kCGWindowNumber", 0}, {"kCGWindowOwnerPID", scenario.editor}, {"kCGWindowLayer", 0},
                    {"kCGWindowBounds", {{"X", 0}, {"Y", 0}, {"Width", 500}, {"Height", 500}}}});
    fault("windowList", FaultEffect::returnValue, rows);
    // The failed pass would bind only the first window: the second is minimized now.
    change([&](SimState& state) {
        for (auto& window : state.windows) {
            if (window.number == scenario.second) window.minimized = true;
        }
        state.setCurrentSpace(1, scenario.d1);
    });
    EXPECT_EQ(journalErrorOf([&] { adapter.snapshot(); }), JournalError::Case::invalidProof);
    EXPECT_EQ(adapter.bindings(), bindings);
    EXPECT_EQ(adapter.actionableWindows(), actionable);
    EXPECT_EQ(adapter.visibleActionableWindows(), visible);
    EXPECT_EQ(adapter.admissionRaw(), admission);
    EXPECT_EQ(adapter.censusMinimized(),
              (std::set<Window>{scenario.editorWindow(scenario.minimized), scenario.editorWindow(scenario.second)}))
        << "the census sets hold the failed pass's results";
}

TEST_F(AdapterSnapshotTest, AnEmptyDesktopWritesTheBaselineOfNoWindows) {
    change([](SimState& state) { state.windows.clear(); });
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, run());
    const Snapshot snapshot = adapter.snapshot();
    EXPECT_EQ(snapshot.spaces.size(), 4u);
    EXPECT_TRUE(snapshot.membership.empty());
    EXPECT_EQ(adapter.excludedWindows(), 0);
    EXPECT_TRUE(adapter.actionableWindows().empty());
    EXPECT_EQ(onlyReceipt("census-baseline-"), "[]");
}

TEST_F(AdapterSnapshotTest, OnlyAppSizedWindowsOfOtherProcessesAreListed) {
    uint32_t listed = 0;
    change([&](SimState& state) {
        state.windows.clear();
        listed = SimScenario::addWindow(state, scenario.editor, {scenario.d1}, {0, 0, 161, 121});
        SimScenario::addWindow(state, scenario.editor, {scenario.d1}, {0, 0, 160, 500});
        SimScenario::addWindow(state, scenario.editor, {scenario.d1}, {0, 0, 500, 120});
    });
    auto rows = *platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    rows.push_back({{"kCGWindowNumber", 999}, {"kCGWindowOwnerPID", ::getpid()}, {"kCGWindowLayer", 0},
                    {"kCGWindowBounds", {{"X", 0}, {"Y", 0}, {"Width", 900}, {"Height", 900}}}});
    fault("windowList", FaultEffect::returnValue, rows);
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, run());
    const Snapshot snapshot = adapter.snapshot();
    EXPECT_EQ(snapshot.membership, (Membership{{scenario.editorWindow(listed), {scenario.d1}}}));
    EXPECT_EQ(onlyReceipt("census-baseline-"), "[" + entry(listed, scenario.editor, {scenario.d1}, true) + "]")
        << "neither the small windows nor this process's own";
}

TEST_F(AdapterSnapshotTest, MoreThan512ListedWindowsExceedTheBound) {
    // Listed windows count whatever their app: 505 more windows of the accessory app make 513.
    change([&](SimState& state) {
        for (int i = 0; i < 513 - 8; ++i) SimScenario::addWindow(state, scenario.helper, {scenario.d2}, {double(i), 0, 300, 300});
    });
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, run());
    EXPECT_EQ(failureOf([&] { adapter.snapshot(); }), Case::capacity);
    EXPECT_TRUE(receipts("census-").empty());
}

TEST_F(AdapterSnapshotTest, UsableBoundsLeaveOutTheMenuBarAndTheDock) {
    change([](SimState& state) {
        state.displays[0].bounds = {0, 0, 1440, 900};
        sim::Display external;
        external.id = 7;
        external.uuid = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
        external.bounds = {1440, -100, 1920, 1080};
        state.displays.push_back(external);
        sim::Display mirror = external;
        mirror.id = 8;
        mirror.uuid = "1A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
        mirror.mirrorOf = 1;
        mirror.bounds = {0, 0, 1440, 900};
        state.displays.push_back(mirror);
    });
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    EXPECT_EQ(adapter.bounds(1), (Rect{0, 25, 1440, 805}));
    EXPECT_EQ(adapter.bounds(7), (Rect{1440, -75, 1920, 1055})) << "a menu bar but no Dock";
    EXPECT_EQ(adapter.bounds(8), (Rect{0, 0, 1440, 900})) << "no screen of its own: the display's bounds";
}

}  // namespace
