#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/adapter/NativeFullscreenCleanupDiagnostic.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/mac/WindowServer.h"
#include "tests/spaces/AdapterScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using sim::FaultEffect;
using sim::SimState;
using Case = NativeSpaceFailure::Case;

namespace {

class RawSpaceReadingTest : public AdapterScenarioTest {
protected:
    const NativeSpaceAdapter adapter{NativeSpacePolicy::disabled, std::nullopt};

    // The managed-display answer for the scenario's display with `spaces` as its Space entries.
    json managedWith(json spaces, const std::string& identifier = "4F6C1E9A-2B3D-4C5E-8F70-91A2B3C4D5E6") const {
        return json::array({{{"Display Identifier", identifier}, {"Spaces", std::move(spaces)}}});
    }
    NativeFullscreenCleanupDiagnostic diagnosticOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const NativeFullscreenCleanupDiagnostic& diagnostic) {
            return diagnostic;
        }
        ADD_FAILURE() << "no diagnostic was thrown";
        return {"", ""};
    }
};

TEST_F(RawSpaceReadingTest, RawSpacesFollowTheWindowServersOrder) {
    const auto& s = scenario;
    EXPECT_EQ(adapter.rawSpaces(), (std::vector<Space>{{s.d1, 1, true}, {s.d2, 1, true}, {s.d3, 1, true}, {s.fullscreen, 1, false}}));

    fault("managedDisplaySpaces", FaultEffect::returnValue,
          managedWith(json::array({{{"ManagedSpaceID", 31}, {"id64", 32}, {"type", 0}}, {{"id64", 33}, {"type", 2}}}),
                      "4f6c1e9a-2b3d-4c5e-8f70-91a2b3c4d5e6"));
    EXPECT_EQ(adapter.rawSpaces(), (std::vector<Space>{{31, 1, true}, {33, 1, false}}))
        << "\"ManagedSpaceID\" before \"id64\"; the display identifier in any case";
}

TEST_F(RawSpaceReadingTest, MalformedSpacesAnswersAreUnsupported) {
    json tooMany = json::array();
    for (int i = 0; i < 17; ++i) tooMany.push_back(managedWith(json::array())[0]);
    json manySpaces = json::array();
    for (uint64_t id = 1; id <= 129; ++id) manySpaces.push_back({{"ManagedSpaceID", id}, {"type", 0}});
    const std::vector<std::pair<const char*, json>> answers = {
        {"nothing", nullptr},
        {"17 display entries", tooMany},
        {"a display that is not online", managedWith(json::array({{{"id64", 5}, {"type", 0}}}), "00000000-0000-4000-8000-000000000000")},
        {"Spaces not a list", managedWith("none")},
        {"a Space without type", managedWith(json::array({{{"id64", 5}}}))},
        {"a Space with id 0", managedWith(json::array({{{"id64", 0}, {"type", 0}}}))},
        {"an id that is text", managedWith(json::array({{{"ManagedSpaceID", "5"}, {"type", 0}}}))},
        {"no Space at all", managedWith(json::array())},
        {"a repeated Space id", managedWith(json::array({{{"id64", 5}, {"type", 0}}, {{"id64", 5}, {"type", 4}}}))},
        {"129 Spaces", managedWith(manySpaces)},
    };
    for (const auto& [name, answer] : answers) {
        fault("managedDisplaySpaces", FaultEffect::returnValue, answer);
        EXPECT_EQ(failureOf([&] { adapter.rawSpaces(); }), Case::unsupported) << name;
    }
    fault("onlineDisplayList", FaultEffect::fail);
    EXPECT_EQ(failureOf([&] { adapter.rawSpaces(); }), Case::unsupported) << "the display list cannot be read";
}

TEST_F(RawSpaceReadingTest, TwoPassesAdmitTheAppSizedWindowsOfRegularApps) {
    const auto& s = scenario;
    uint32_t small = 0, tall = 0, wide = 0, justLarger = 0, nowhere = 0;
    change([&](SimState& state) {
        small = SimScenario::addWindow(state, s.editor, {s.d1}, {0, 0, 100, 100});
        tall = SimScenario::addWindow(state, s.editor, {s.d1}, {0, 0, 160, 500});
        wide = SimScenario::addWindow(state, s.editor, {s.d1}, {0, 0, 500, 120});
        justLarger = SimScenario::addWindow(state, s.editor, {s.d1}, {0, 0, 161, 121});
        nowhere = SimScenario::addWindow(state, s.editor, {s.d1}, {0, 0, 400, 400});
        for (auto& window : state.windows) {
            if (window.number == nowhere) window.spaces.clear();
        }
    });
    const auto observation = adapter.rawObservation({s.editorWindow(small)});
    EXPECT_TRUE(observation.twoCompletePasses);
    const auto membership = observation.validated();
    EXPECT_EQ(membership.size(), 10u) << "the scenario's seven, the retained small one, the one just larger, the one on no Space";
    EXPECT_TRUE(membership.count(s.editorWindow(small))) << "retained";
    EXPECT_TRUE(membership.count(s.editorWindow(justLarger)));
    EXPECT_FALSE(membership.count(s.editorWindow(tall)));
    EXPECT_FALSE(membership.count(s.editorWindow(wide)));
    EXPECT_FALSE(membership.count(Window{s.accessory, s.helper, s.helperBirth})) << "an accessory app";
    EXPECT_EQ(membership.at(s.editorWindow(nowhere)), std::set<uint64_t>{}) << "admitted with no Space";
    EXPECT_EQ(observation.allWindowIDs.size(), 13u) << "every window of the list, whatever its owner or size";
    EXPECT_EQ(observation.snapshot(observation).membership.count(s.editorWindow(nowhere)), 0u);
}

TEST_F(RawSpaceReadingTest, AWindowThatMovesBetweenThePassesIsNoObservation) {
    fault("windowList", FaultEffect::mutate,
          json::array({{{"command", "moveWindowToSpace"}, {"window", scenario.first}, {"space", scenario.d2}}}), 1);
    EXPECT_EQ(journalErrorOf([&] { adapter.rawObservation({}); }), JournalError::Case::invalidProof);
    fault("windowList", FaultEffect::mutate, json::array({{{"command", "closeWindow"}, {"window", scenario.second}}}), 1);
    EXPECT_EQ(journalErrorOf([&] { adapter.rawObservation({}); }), JournalError::Case::invalidProof);
}

TEST_F(RawSpaceReadingTest, RetainedWindowsMustKeepTheirIdentity) {
    const Window first = scenario.editorWindow(scenario.first);
    EXPECT_NO_THROW(adapter.rawObservation({first}));
    // The owner's pid comes back as another process between the passes: its windows are gone with it.
    fault("windowList", FaultEffect::mutate, json::array({{{"command", "rebirthProcess"}, {"pid", scenario.editor}}}), 1);
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({first}); }), Case::identityChanged);

    change([&](SimState& state) { SimScenario::addWindow(state, scenario.editor, {scenario.d1}); });
    const uint64_t birth = simulatedMac().read().app(scenario.editor)->birth;
    const uint32_t number = simulatedMac().read().windows.front().number;
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({Window{number, scenario.editor, birth + 1}}); }), Case::identityChanged)
        << "the same number under another process epoch";
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({Window{number, scenario.editor, birth}, Window{number, 1, 1}}); }),
              Case::identityChanged)
        << "one number retained twice";
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({Window{9999, scenario.editor, birth}}); }), Case::identityChanged)
        << "a retained window that is not there";
}

TEST_F(RawSpaceReadingTest, AnOwnerEpochOrMembershipThatCannotBeReadIsAnIdentityChange) {
    fault("processInfo", FaultEffect::fail);
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({}); }), Case::identityChanged);
    fault("spacesForWindows", FaultEffect::returnValue, json::array({424242}));
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({}); }), Case::identityChanged) << "a Space that is not there";
    fault("spacesForWindows", FaultEffect::fail);
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({}); }), Case::identityChanged);
}

TEST_F(RawSpaceReadingTest, ASlowPassExceedsTheThreeSecondBound) {
    change([](SimState& state) { state.latency["windowList"] = 1.6; });
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({}); }), Case::censusTimedOut);
    change([](SimState& state) { state.latency["windowList"] = 1.4; });
    EXPECT_NO_THROW(adapter.rawObservation({}));
}

TEST_F(RawSpaceReadingTest, The513thAdmittedWindowExceedsTheBound) {
    change([&](SimState& state) {
        for (int i = 0; i < 512 - 7; ++i) SimScenario::addWindow(state, scenario.editor, {scenario.d3}, {double(i), 0, 300, 300});
    });
    EXPECT_EQ(adapter.rawObservation({}).windows.size(), 512u);
    change([&](SimState& state) { SimScenario::addWindow(state, scenario.editor, {scenario.d3}); });
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({}); }), Case::capacity);
}

TEST_F(RawSpaceReadingTest, AListWithoutWindowNumbersIsUnsupported) {
    auto rows = *platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    rows.push_back({{"kCGWindowLayer", 25}, {"kCGWindowOwnerPID", 1}});
    fault("windowList", FaultEffect::returnValue, rows);
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({}); }), Case::unsupported);
    rows.back()["kCGWindowNumber"] = scenario.first;
    fault("windowList", FaultEffect::returnValue, rows);
    EXPECT_EQ(failureOf([&] { adapter.rawObservation({}); }), Case::unsupported) << "a repeated number";
}

TEST_F(RawSpaceReadingTest, AReadbackAgreesWithItsFrozenObservation) {
    const auto frozen = adapter.rawObservation({});
    change([&](SimState& state) { state.moveWindowToSpace(scenario.first, scenario.d2); });
    const Snapshot readback = adapter.rawReadback(frozen);
    EXPECT_EQ(readback.membership.at(scenario.editorWindow(scenario.first)), std::set<uint64_t>{scenario.d2});
    change([&](SimState& state) { SimScenario::addWindow(state, scenario.editor, {scenario.d1}); });
    EXPECT_EQ(journalErrorOf([&] { adapter.rawReadback(frozen); }), JournalError::Case::invalidProof)
        << "a window the frozen observation never saw on a Space";
}

TEST_F(RawSpaceReadingTest, TheFullscreenCleanupNamesTheStepThatFailed) {
    const std::string unsupported = "unsupported";
    fault("managedDisplaySpaces", FaultEffect::fail);
    auto diagnostic = diagnosticOf([&] { adapter.fullscreenCleanupRawObservation({}); });
    EXPECT_EQ(diagnostic, NativeFullscreenCleanupDiagnostic("return-census-first-pass", unsupported));

    fault("managedDisplaySpaces", FaultEffect::fail, nullptr, 1);
    diagnostic = diagnosticOf([&] { adapter.fullscreenCleanupRawObservation({}); });
    EXPECT_EQ(diagnostic, NativeFullscreenCleanupDiagnostic("return-census-second-pass", unsupported));

    fault("windowList", FaultEffect::mutate,
          json::array({{{"command", "moveWindowToSpace"}, {"window", scenario.first}, {"space", scenario.d2}}}), 1);
    diagnostic = diagnosticOf([&] { adapter.fullscreenCleanupRawObservation({}); });
    EXPECT_EQ(diagnostic, NativeFullscreenCleanupDiagnostic("return-census-stability", "invalidProof"));
    EXPECT_EQ(std::string(diagnostic.what()),
              "Fullscreen cleanup held at return-census-stability: invalidProof. No display or desktop effect was replayed.");

    // Each pass asks for the Spaces of its seven windows; the seventh answer of the second pass ends past the bound.
    change([](SimState& state) { state.latency["spacesForWindows"] = 0.22; });
    diagnostic = diagnosticOf([&] { adapter.fullscreenCleanupRawObservation({}); });
    EXPECT_EQ(diagnostic, NativeFullscreenCleanupDiagnostic("return-census-deadline", "censusTimedOut"));
    change([](SimState& state) { state.latency.clear(); });
    EXPECT_EQ(adapter.fullscreenCleanupRawObservation({}), adapter.rawObservation({}));
}

}  // namespace
