#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/types/Rect.h"

namespace vantoro::sim {

// The bit of a window's tag word that the window server sets while the
// window joins all Spaces.
inline constexpr uint64_t kJoinsAllSpacesTag = uint64_t{1} << 11;
// The tag word of a plain window as the application framework opens it.
inline constexpr uint64_t kPlainWindowTags = 0x1;

// A window of the window server, with the accessibility attributes its app
// reports for it. Its owner is the process (pid and birth) that created it.
struct Window {
    uint32_t number = 0;
    int32_t ownerPid = 0;
    uint64_t ownerBirth = 0;
    // 0 is the normal window layer.
    int32_t layer = 0;
    platform::Rect frame;
    // The Spaces it belongs to.
    std::set<uint64_t> spaces;
    // Kept by the machine: shown on a current Space, not minimized, its app not hidden.
    bool onScreen = false;
    bool minimized = false;
    bool fullscreen = false;
    std::string role = "AXWindow";
    std::string subrole = "AXStandardWindow";
    std::string title;
    // The window server's 64-bit tag word of the window.
    uint64_t tags = 0;
    // Whether its app lets "AXPosition" and "AXSize" be written.
    bool positionSettable = true;
    bool sizeSettable = true;
    // The largest size its app accepts (0: no limit); a larger size written
    // through accessibility is clamped to it.
    double maximumWidth = 0;
    double maximumHeight = 0;
    // Its app lets it join all Spaces (the "can join all Spaces" collection
    // behaviour): it belongs to every ordinary Space its display shows and
    // its tag word carries kJoinsAllSpacesTag.
    bool joinsAllSpaces = false;
    // Its app ordered it out (it keeps its Spaces but the window server does
    // not draw it); a minimized window or one of a hidden app is ordered out too.
    bool orderedOut = false;

    bool operator==(const Window&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Window, number, ownerPid, ownerBirth, layer, frame, spaces, onScreen,
                                                minimized, fullscreen, role, subrole, title, tags,
                                                positionSettable, sizeSettable, maximumWidth, maximumHeight,
                                                joinsAllSpaces, orderedOut)

}  // namespace vantoro::sim
