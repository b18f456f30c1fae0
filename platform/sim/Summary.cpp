#include "platform/sim/Summary.h"

#include <sstream>

namespace vantoro::sim {
namespace {

const char* yesNo(bool value) { return value ? "yes" : "no"; }

void describeDisplay(std::ostream& out, const SimState& state, const Display& display) {
    out << "Display " << display.id << (display.isMain ? " (main)" : "");
    if (!display.name.empty()) out << " \"" << display.name << "\"";
    out << " " << display.uuid << ": "
        << display.bounds.width << "x" << display.bounds.height << " points at (" << display.bounds.x << ", "
        << display.bounds.y << "), " << display.mode.pixelWidth << "x" << display.mode.pixelHeight << " pixels, mode "
        << display.mode.modeID;
    if (display.mirrorOf) out << ", mirrors display " << *display.mirrorOf;
    if (display.virtualDisplay) {
        out << ", virtual (created by pid " << display.virtualDisplay->ownerPid << ", serial " << display.serial << ", "
            << display.virtualDisplay->refreshRate << " Hz)";
    }
    out << "\n  Spaces:";
    for (const auto& space : display.spaces) {
        out << " " << space.id << (space.type == SpaceType::fullscreen ? " (fullscreen)" : "")
            << (space.id == state.displayOfSpace(space.id)->currentSpace ? " [current]" : "");
    }
    if (display.mirrorOf && !display.spaces.empty()) out << " (shown on display " << *display.mirrorOf << ")";
    out << "\n";
}

void describeWindow(std::ostream& out, const Window& window) {
    out << "  " << window.number << " \"" << window.title << "\" pid " << window.ownerPid << " layer " << window.layer
        << " frame (" << window.frame.x << ", " << window.frame.y << ", " << window.frame.width << ", "
        << window.frame.height << ") Spaces";
    for (uint64_t space : window.spaces) out << " " << space;
    if (window.onScreen) out << ", on screen";
    if (window.minimized) out << ", minimized";
    if (window.fullscreen) out << ", fullscreen";
    out << "\n";
}

}  // namespace

std::string summary(const SimState& state) {
    std::ostringstream out;
    out << "Simulated Mac, build " << state.osBuild << "; screen recording " << yesNo(state.permissions.screenRecording)
        << ", accessibility " << yesNo(state.permissions.accessibility) << "\n";
    for (const auto& display : state.displays) describeDisplay(out, state, display);
    out << "Apps:\n";
    for (const auto& app : state.apps) {
        const auto policy = nlohmann::json(app.activationPolicy).get<std::string>();
        out << "  " << app.pid << " " << app.name << " (" << app.bundleIdentifier << ") " << policy
            << (app.frontmost ? ", frontmost" : "") << (app.hidden ? ", hidden" : "") << "\n";
    }
    out << "Windows, front to back:\n";
    for (const auto& window : state.windows) describeWindow(out, window);
    for (const auto& rule : state.faults) out << "Fault: " << nlohmann::json(rule).dump() << "\n";
    return out.str();
}

}  // namespace vantoro::sim
