#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenResolverDiagnostic.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "tests/spaces/fullscreen/FullscreenSourceFailureOf.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {

inline void PrintTo(const NativeFullscreenSourceFailure& failure, std::ostream* out) { *out << failure.what(); }

}  // namespace vantoro

namespace vantoro::testing {

// Display 1 shows the fullscreen Space S holding the fullscreen window W of
// the app Player (pid P), which is in front; desktop D is the display's
// first ordinary desktop. Accessibility is granted; nothing else runs but the
// Dock, and no other window is open.
struct FullscreenSourceScenario {
    uint64_t desktop = 0, space = 0;
    int32_t player = 0;
    uint64_t birth = 0;
    uint32_t window = 0;
    static constexpr platform::Rect kFrame{0, 0, 1512, 982};

    NativeFullscreenSource source() const { return NativeFullscreenSource{Window{window, player, birth}, space}; }

    static FullscreenSourceScenario build(sim::SimState& state) {
        FullscreenSourceScenario s;
        std::erase_if(state.apps, [](const sim::RunningApp& app) { return app.bundleIdentifier != "com.apple.dock"; });
        state.windows.clear();
        state.permissions.accessibility = true;
        s.desktop = SimScenario::spacesOf(state, 1).front();
        s.space = state.addSpace(1, sim::SpaceType::fullscreen);
        s.player =
            SimScenario::addFrontApp(state, "com.example.Player", "Player", "/Applications/Player.app/Contents/MacOS/Player");
        s.birth = state.app(s.player)->birth;
        s.window = SimScenario::addWindow(state, s.player, {s.space}, kFrame);
        for (auto& window : state.windows) {
            if (window.number == s.window) window.fullscreen = true;
        }
        state.setCurrentSpace(1, s.space);
        return s;
    }
};

class FullscreenSourceTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        NativeFullscreenResolverDiagnostic::resetCleanup();
        s = simulatedMac().transact([](sim::SimState& state) { return FullscreenSourceScenario::build(state); });
    }
    void TearDown() override {
        NativeFullscreenResolverDiagnostic::resetCleanup();
        VantoroTest::TearDown();
    }

    void change(const std::function<void(sim::SimState&)>& apply) { simulatedMac().transact(apply); }
    void fault(const std::string& operation, sim::FaultEffect effect, nlohmann::json value = nullptr, uint32_t skip = 0,
               uint32_t count = 1) {
        change([&](sim::SimState& state) { SimScenario::addFault(state, operation, effect, std::move(value), skip, count); });
    }
    // How the app `pid` answers `attribute` of its window `window` (0: the app element).
    void answer(int32_t pid, uint32_t window, const std::string& attribute, nlohmann::json value, int32_t status = 0) {
        change([&](sim::SimState& state) {
            sim::AppAccessibility answers =
                state.appAccessibility(pid) ? *state.appAccessibility(pid) : sim::AppAccessibility{pid};
            answers.answers.push_back({window, attribute, status, std::move(value)});
            state.setAccessibility(answers);
        });
    }
    // Another window of `pid` on `spaces`, in front of the others.
    uint32_t openWindow(int32_t pid, std::set<uint64_t> spaces, platform::Rect frame = {100, 100, 400, 300}) {
        return simulatedMac().transact(
            [&](sim::SimState& state) { return SimScenario::addWindow(state, pid, std::move(spaces), frame); });
    }
    // Puts the window on exactly these Spaces.
    void setSpaces(uint32_t window, std::set<uint64_t> spaces) {
        change([&](sim::SimState& state) {
            for (auto& w : state.windows) {
                if (w.number == window) w.spaces = spaces;
            }
            state.setCurrentSpace(1, state.display(1)->currentSpace);  // refreshes what is on screen
        });
    }
    // The notification presenter, started in front of everything.
    int32_t presentNotice(const std::string& executable = NativeCanonicalTransientForeground::kExecutable) {
        return simulatedMac().transact([&](sim::SimState& state) {
            return SimScenario::addFrontApp(state, NativeCanonicalTransientForeground::kBundle, "UserNotificationCenter",
                                            executable);
        });
    }
    // Whether every fault rule on `operation` is still waiting, none consumed.
    bool untouched(const std::string& operation) {
        return simulatedMac().transact([&](sim::SimState& state) {
            return std::any_of(state.faults.begin(), state.faults.end(),
                               [&](const sim::FaultRule& rule) { return rule.operation == operation; });
        });
    }

    FullscreenSourceScenario s;
};

inline constexpr auto unavailable = NativeFullscreenSourceFailure::Case::unavailable;
inline constexpr auto changed = NativeFullscreenSourceFailure::Case::changed;

}  // namespace vantoro::testing
