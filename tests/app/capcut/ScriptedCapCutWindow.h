#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "native/App/capcut/CapCutFullscreenRefresh.h"

namespace vantoro::testing {

// A CapCut window whose reads follow a script: each read takes the next
// scripted answer (an empty one is an unreadable window), and once the
// script is used up the window answers as it stands (`state`), which a full
// screen request changes at once. Everything else answers as a window
// settled on a Space of its own kind, in front.
struct ScriptedCapCutWindow {
    std::deque<std::optional<CapCutWindowState>> script;
    CapCutWindowState state{false, {100, 100, 900, 600}};
    int64_t reads = 0;
    int64_t requests = 0;
    int64_t frames = 0;

    static std::shared_ptr<ScriptedCapCutWindow> make() { return std::make_shared<ScriptedCapCutWindow>(); }

    static CapCutFullscreenRefresh::Target target(const std::shared_ptr<ScriptedCapCutWindow>& window) {
        CapCutFullscreenRefresh::Target target;
        target.detected = {{4194400, 100, 7}, window->state.fullscreen, DiagnosticRect::from(window->state.frame)};
        target.read = [window]() -> std::optional<CapCutWindowState> {
            ++window->reads;
            if (window->script.empty()) return window->state;
            auto next = window->script.front();
            window->script.pop_front();
            return next;
        };
        target.setFullscreen = [window](bool desired) {
            ++window->requests;
            window->state.fullscreen = desired;
            return true;
        };
        target.setFrame = [window](const platform::Rect& frame) {
            ++window->frames;
            window->state.frame = frame;
        };
        target.presentationReady = [window](bool desired) { return window->state.fullscreen == desired; };
        target.selectedPresentation = [] { return true; };
        target.foregroundSelected = []() -> std::optional<bool> { return true; };
        target.presentationFields = [] { return std::map<std::string, int64_t>{}; };
        target.identityAlive = [] { return true; };
        target.ownerNavigatedAway = [] { return false; };
        return target;
    }
};

}  // namespace vantoro::testing
