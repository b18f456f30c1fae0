#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "native/App/capcut/CapCutWindowState.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshTarget.h"
#include "platform/types/Rect.h"

namespace vantoro {

// The one CapCut window a refresh may act on, as detection found it, and the
// operations on it. Every operation resolves the window anew by the
// detected identity, so none ever acts on another process or window, and
// none throws: what cannot be read is nothing (or false).
struct CapCutRefreshWindow {
    // The identity, full-screen flag and frame at detection; what the
    // refresh journal binds to.
    CapCutRefreshTarget detected;

    // The full-screen flag and a finite frame; nothing when unreadable.
    std::function<std::optional<CapCutWindowState>()> read;
    // Asks for native full screen (true) or out of it (false); whether the
    // request was accepted, which says nothing of its outcome.
    std::function<bool(bool)> setFullscreen;
    // Sets position and size; nothing happens when the window cannot be resolved.
    std::function<void(const platform::Rect&)> setFrame;
    // The window's Space agrees with the desired full-screen state (a
    // full-screen Space for true, an ordinary desktop for false).
    std::function<bool(bool)> presentationReady;
    // The window's Space is the current Space of its display.
    std::function<bool()> selectedPresentation;
    // Whether CapCut is the frontmost app; nothing without a frontmost app
    // or once CapCut's process is another.
    std::function<std::optional<bool>()> foregroundSelected;
    // Numbers for failure reports about the window's Space and state.
    std::function<std::map<std::string, int64_t>()> presentationFields;
    // The same process, and its window listed exactly once.
    std::function<bool()> identityAlive;
    // In full screen on a full-screen Space its display does not show: the
    // owner switched away.
    std::function<bool()> ownerNavigatedAway;

    const CapCutRefreshIdentity& identity() const { return detected.identity; }
    bool originalFullscreen() const { return detected.originalFullscreen; }
    platform::Rect originalFrame() const {
        return {detected.originalFrame.x, detected.originalFrame.y, detected.originalFrame.width, detected.originalFrame.height};
    }
};

}  // namespace vantoro
