#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/sim/SimState.h"

namespace vantoro::testing {

// Small builders of simulated-Mac scenarios, used inside simulatedMac().transact(...).
namespace SimScenario {

// Starts an app "com.example.<name>" and returns its pid.
inline int32_t addApp(sim::SimState& state, const std::string& name,
                      sim::ActivationPolicy policy = sim::ActivationPolicy::regular) {
    sim::RunningApp app;
    app.bundleIdentifier = "com.example." + name;
    app.name = name;
    app.activationPolicy = policy;
    return state.addApp(app);
}

// Opens a window of `pid` on `spaces` and returns its number.
inline uint32_t addWindow(sim::SimState& state, int32_t pid, std::set<uint64_t> spaces,
                          platform::Rect frame = {100, 100, 800, 600}, const std::string& subrole = "AXStandardWindow") {
    sim::Window window;
    window.ownerPid = pid;
    window.spaces = std::move(spaces);
    window.frame = frame;
    window.subrole = subrole;
    return state.addWindow(window);
}

// An app under the identity of a real one (a compatibility app, a system
// process of macOS), not yet started.
inline sim::RunningApp knownApp(const std::string& bundleIdentifier, const std::string& name, const std::string& executablePath) {
    sim::RunningApp app;
    app.bundleIdentifier = bundleIdentifier;
    app.name = name;
    app.executablePath = executablePath;
    return app;
}

// Starts that app and returns its pid.
inline int32_t addKnownApp(sim::SimState& state, const std::string& bundleIdentifier, const std::string& name,
                           const std::string& executablePath) {
    return state.addApp(knownApp(bundleIdentifier, name, executablePath));
}

// Starts an app under the bundle identifier and executable a system process
// of macOS has (the notification presenter, the login window), in front of
// all others, and returns its pid.
inline int32_t addFrontApp(sim::SimState& state, const std::string& bundleIdentifier, const std::string& name,
                           const std::string& executablePath) {
    sim::RunningApp app = knownApp(bundleIdentifier, name, executablePath);
    app.frontmost = true;
    return state.addApp(app);
}

inline void addFault(sim::SimState& state, const std::string& operation, sim::FaultEffect effect,
                     nlohmann::json value = nullptr, uint32_t skip = 0, uint32_t count = 1) {
    state.addFault(sim::FaultRule{operation, skip, count, effect, std::move(value)});
}

// The ids of a display's Spaces, in order.
inline std::vector<uint64_t> spacesOf(const sim::SimState& state, uint32_t display) {
    std::vector<uint64_t> ids;
    for (const auto& space : state.display(display)->spaces) ids.push_back(space.id);
    return ids;
}

}  // namespace SimScenario
}  // namespace vantoro::testing

// --- CapCut: the one compatibility app whose full screen a capture refreshes.
namespace vantoro::testing::SimScenario {

// Starts CapCut from its place in /Applications, in front of all others, and returns its pid.
inline int32_t addCapCut(sim::SimState& state) {
    return addFrontApp(state, "com.lemon.lvoverseas", "CapCut", "/Applications/CapCut.app/Contents/MacOS/CapCut");
}

}  // namespace vantoro::testing::SimScenario
// --- end of CapCut
