#pragma once

// Values and readings several journal tests build their runs from.

#include "native/SpacesRuntime/Journal.h"
#include "tests/spaces/SpacesFixtures.h"

namespace vantoro::testing {

inline const Authority kAuthority{7, 3, true};
// A window's frame before it was tiled, and the tile it was given.
inline const Rect kOriginal{100, 100, 800, 600};
inline const Rect kTile{0, 0, 960, 1080};

inline const char* const kMoveID = "11111111-2222-4333-8444-555555555555";
inline const char* const kBackID = "66666666-7777-4888-9999-AAAAAAAAAAAA";

// Desktops 10 and 11 of display 1; windows 41 and 43 on 10, 42 on 11.
inline Snapshot desk() {
    return Snapshot{{Space{10, 1, true}, Space{11, 1, true}}, {{window(41), {10}}, {window(42), {11}}, {window(43), {10}}}};
}

// What the bridge answers when it refuses a move before dispatching it.
inline BridgeMoveResult refusedResult() {
    return {{"attempted", 0},   {"clean", 1},           {"tagError", 0}, {"moveError", 1000},
            {"tagObserved", 0}, {"cleanupObserved", 0}, {"token", 5},    {"bridgeVersion", 2}};
}

// Window 43 has gone since the move was prepared; everything else is where it was.
inline RawSpaceObservation afterRefusal() { return rawObservation(desk().spaces, {{window(41), {10}}, {window(42), {11}}}); }

}  // namespace vantoro::testing
