#pragma once

#include <nlohmann/json.hpp>

#include "platform/sim/SimState.h"

namespace vantoro::sim {

// Changes to the machine written as data, so a scenario file, the
// vantoro-sim tool and a "mutate" fault all speak one language. A command is
// an object {"command": name, ...arguments}:
//   addApp            RunningApp fields (pid and birth are assigned) -> pid
//   addWindow         Window fields, "ownerPid" required (number, birth, onScreen assigned) -> number
//   closeWindow       "window"
//   moveWindow        "window", "frame" {x, y, width, height}
//   growWindow        "window", "width", "height" (added to its size)
//   moveWindowToSpace "window", "space"
//   endProcess        "pid"
//   rebirthProcess    "pid" -> the new birth
//   setPermission     "permission" ("screenRecording" | "accessibility"), "granted"
//   setCurrentSpace   "display", "space"
//   addSpace          "display", optional "type" ("ordinary" | "fullscreen") -> Space id
//   addDisplay        Display fields "uuid", "name", "vendorID", "productID", "serial",
//                     "mode", "modes" (all optional) -> display id
//   removeDisplay     "display"
//   configureDisplay  "display", optional "mirrorOf" (0: none), "origin" {x, y},
//                     "modeID" (one of the display's modes): one configuration
//   addFault          FaultRule fields
//   setSpaceCompatID  "space", "compatID": tags a Space (0 clears it)
//   setAccessibility  AppAccessibility fields, "pid" required: how that app answers accessibility
//                     (its interface elements, focused element and app attributes among them)
//   setPrivateFunctions PrivateFunctions fields: which private window-server functions exist
//                     (fields not given stay; "bridgedMoveClass": null removes the move class)
//   missionControl    MissionControl fields "shown", "revealAfterReads", "ignoresOpen",
//                     "volatileNodes", "pressLandsOn", "switchAfterReads",
//                     "addCreatesNothing" (fields not given stay): the Dock's Mission
//                     Control overview
//   setLatency        "operation", "seconds": how long each call of that simulated operation takes
//   postInputEvent    "type" (an event type, 1 to 63), optional "pid" (default the frontmost
//                     app's): delivers one input event to that app -> its sequence number
//   setScreenLocked   "locked": the login window covers every app while locked
//   addAudioDevice    AudioDevice fields "uid" (required, new), "name", "mute", "muteSettable",
//                     "muteWrites" ("apply" | "refuse" | "ignore") -> device id
//   setAudioDevice    "device", and any of "uid", "name", "mute", "muteSettable", "muteWrites"
//                     (fields not given stay): e.g. the owner unmuting a device behind the app's back
//   removeAudioDevice "device": unplugged; a default that named it names no device
//   setDefaultAudioOutput "output", optional "systemOutput" (else the same device)
//   reset             (none): back to the default Mac
//   userDragWindow    "window", "frame": the local user drags the window there (one counted input event)
//   clearHidLog       (none): empties the log of events posted at the HID event tap
//   setVoiceOver      "on": whether VoiceOver is on
//   setFullScreen     "window", "on": the window's app asks for native full screen or leaves it
//   setHidden         "pid", "hidden": the user hides the app or shows it again
//   setMinimized      "window", "minimized": the user minimizes the window or brings it back
//   setOrderedOut     "window", "orderedOut": its app orders the window out or in again
//   copyToPasteboard  "text", or "items" (each a list of {"type", "data"}: base64, or null for a type
//                     its owner cannot provide): another application copies -> the new change count
// Unknown commands and unknown or mistyped arguments throw SimError (invalid).
namespace Commands {

// Runs one command and returns its result (null when it has none).
nlohmann::json run(SimState& state, const nlohmann::json& command);
// Runs one command, or an array of them in order, returning the array of results.
nlohmann::json runScript(SimState& state, const nlohmann::json& script);

}  // namespace Commands
}  // namespace vantoro::sim
