#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/mac/FrontmostApplication.h"
#include "tests/spaces/ClosedFrameScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Closed = NativeClosedFrameReview;
using Requirement = Closed::FrameSpaceRequirement;

namespace {

constexpr int32_t kIllegalArgument = -25201;
constexpr int32_t kNoValue = -25212;

class ClosedFrameObservationTest : public ClosedFrameScenario {
protected:
    Closed::Observation observe(Requirement requirement = Requirement::frameSpaceCurrent) const {
        return Closed::observe(closedFrame(), requirement);
    }
    void change(const std::function<void(sim::SimState&)>& change) { simulatedMac().transact(change); }
    int32_t frontPID() const { return *platform::FrontmostApplication::current()->pid; }
};

TEST_F(ClosedFrameObservationTest, AClosedFinderWindowLeavesTheFindersOtherWindowAndItsDesktop) {
    closeFinderWindow();
    const Closed::Observation observation = observe();
    EXPECT_EQ(observation.window, closedFrame().window);
    EXPECT_EQ(observation.bundle, "com.apple.finder");
    EXPECT_EQ(observation.current, kDesktop);
    EXPECT_EQ(observation.frontPID, frontPID());
    EXPECT_TRUE(observation.raw.twoCompletePasses);
    EXPECT_TRUE(observation.raw.allWindowIDs.contains(open_));
    EXPECT_FALSE(observation.raw.allWindowIDs.contains(closing_));
    const std::vector<Closed::AXRow> rows = {
        {open_, 0, "AXWindow", 0, "AXStandardWindow", 0, "", kNoValue, "AXApplication", 0},
        {0, kIllegalArgument, "AXScrollArea", 0, "", kNoValue, "desktop", 0, "AXApplication", 0},
    };
    EXPECT_EQ(observation.ax, rows);
    EXPECT_EQ(Closed::observationHash(observe()), Closed::observationHash(observation)) << "an unchanged desktop pins alike";
}

TEST_F(ClosedFrameObservationTest, OnlyTheReviewRequiresTheFramesSpaceOnScreen) {
    closeFinderWindow();
    uint64_t first = 0;
    change([&](sim::SimState& state) {
        first = SimScenario::spacesOf(state, kPhysical).front();
        state.setCurrentSpace(kPhysical, first);
    });
    EXPECT_EQ(journalErrorOf([&] { observe(); }), JournalError::Case::invalidProof);
    const Closed::Observation elsewhere = observe(Requirement::anyCurrentSpace);
    EXPECT_EQ(elsewhere.current, first);
    ASSERT_EQ(elsewhere.ax.size(), 2u) << "the Finder's window there and its desktop";
    EXPECT_NE(elsewhere.ax.front().id, open_);
}

TEST_F(ClosedFrameObservationTest, AnAbsentFrontApplicationRefusesOnlyBeforeTheAccessibilityPass) {
    closeFinderWindow();
    change(
        [](sim::SimState& state) { SimScenario::addFault(state, "frontmostApplication", sim::FaultEffect::fail, nullptr, 1); });
    EXPECT_NO_THROW(observe());
    change([](sim::SimState& state) { SimScenario::addFault(state, "frontmostApplication", sim::FaultEffect::fail); });
    EXPECT_EQ(journalErrorOf([&] { observe(); }), JournalError::Case::invalidProof);
}

TEST_F(ClosedFrameObservationTest, WhatDoesNotProveTheWindowClosedIsRefused) {
    const nlohmann::json desktop = {{"node", sim::FinderDesktop::kNode}};
    const nlohmann::json loginWindow = {{"pid", 77}, {"bundleIdentifier", "com.apple.loginwindow"}};
    const struct {
        const char* what;
        std::function<void(sim::SimState&)> change;
    } cases[] = {
        {"the Finder restarted", [&](sim::SimState& s) { s.rebirthProcess(finder_); }},
        {"the login window in front",
         [&](sim::SimState& s) { SimScenario::addFault(s, "frontmostApplication", sim::FaultEffect::returnValue, loginWindow); }},
        {"the login window in front after the pass",
         [&](sim::SimState& s) {
             SimScenario::addFault(s, "frontmostApplication", sim::FaultEffect::returnValue, loginWindow, 1);
         }},
        {"no accessibility trust", [](sim::SimState& s) { s.permissions.accessibility = false; }},
        {"a window list that cannot be read",
         [&](sim::SimState& s) {
             s.setAccessibility(sim::AppAccessibility{finder_, 0, {}, {{0, "AXWindows", -25204, nullptr, ""}}, {}, "", {}});
         }},
        {"65 elements",
         [&](sim::SimState& s) {
             s.setAccessibility(
                 sim::AppAccessibility{finder_, 0, {}, {{0, "AXWindows", 0, nlohmann::json::array(), ""}}, {}, "", {}});
             for (int index = 0; index < 65; ++index) s.accessibility.back().answers.front().value.push_back(desktop);
         }},
        {"no element",
         [&](sim::SimState& s) {
             s.setAccessibility(
                 sim::AppAccessibility{finder_, 0, {}, {{0, "AXWindows", 0, nlohmann::json::array(), ""}}, {}, "", {}});
         }},
        {"two desktops",
         [&](sim::SimState& s) {
             s.setAccessibility(
                 sim::AppAccessibility{finder_, 0, {}, {{0, "AXWindows", 0, {open_, desktop, desktop}, ""}}, {}, "", {}});
         }},
        {"another application's window listed",
         [&](sim::SimState& s) {
             const auto other = std::find_if(s.windows.begin(), s.windows.end(), [&](const sim::Window& w) {
                                    return w.ownerPid != finder_;
                                })->number;
             s.setAccessibility(sim::AppAccessibility{finder_, 0, {}, {{0, "AXWindows", 0, {other, desktop}, ""}}, {}, "", {}});
         }},
        {"a parent whose role cannot be read",
         [&](sim::SimState& s) {
             s.setAccessibility(sim::AppAccessibility{finder_, 0, {}, {{0, "AXRole", -25204, nullptr, ""}}, {}, "", {}});
         }},
        {"a Finder window that opens between the two readings",
         [&](sim::SimState& s) {
             const nlohmann::json open = {{"command", "addWindow"},
                                          {"ownerPid", finder_},
                                          {"spaces", {kDesktop}},
                                          {"frame", {{"x", 20}, {"y", 40}, {"width", 400}, {"height", 300}}}};
             SimScenario::addFault(s, "axElementPid", sim::FaultEffect::mutate, nlohmann::json::array({open}));
         }},
        {"the window reopened under its number",
         [&](sim::SimState& s) {
             s.nextWindowNumber = closing_;
             SimScenario::addWindow(s, finder_, {kDesktop});
         }},
        {"no window-number function", [](sim::SimState& s) { s.privateFunctions.missing.insert("_AXUIElementGetWindow"); }},
    };
    closeFinderWindow();
    const std::string saved = readAll(simulatedMac().directory() / "state.json");
    for (const auto& c : cases) {
        writeFile(simulatedMac().directory() / "state.json", saved);
        EXPECT_NO_THROW(observe()) << "before " << c.what;
        change(c.change);
        EXPECT_EQ(journalErrorOf([&] { observe(); }), JournalError::Case::invalidProof) << c.what;
    }
}

TEST_F(ClosedFrameObservationTest, OnlyAFinderWindowIsObserved) {
    FrameIntent other = closedFrame();
    change([&](sim::SimState& state) {
        const int32_t editor = SimScenario::addApp(state, "Editor");
        other.window.id = SimScenario::addWindow(state, editor, {kDesktop});
        other.window.pid = editor;
    });
    other.window.processEpoch = VTNativeSpaceBridge::processEpoch(other.window.pid);
    change([&](sim::SimState& state) { state.closeWindow(other.window.id); });
    EXPECT_EQ(journalErrorOf([&] { Closed::observe(other, Requirement::frameSpaceCurrent); }), JournalError::Case::invalidProof);
}

}  // namespace
