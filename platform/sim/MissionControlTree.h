#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sim/SimState.h"

namespace vantoro::sim {

// How the Dock draws its accessibility tree: its own list and, while the
// Mission Control overview is shown, the overview's root ("mc") with one
// display group per display that shows its own picture, each holding the
// Spaces bar with the list of Space buttons and the add-desktop button. Node
// names carry what they stand for: "mc.display/2", "mc.spaces/2",
// "mc.spaces.list/2", "mc.spaces.add/2", "mc.space/7".
//
// Answers use the JSON form of the app accessibility answers: a node element
// is {"node": name}, a list of elements an array of those.
namespace MissionControlTree {

inline constexpr const char* kDockPath = "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock";
inline constexpr const char* kApplicationPath = "/System/Applications/Mission Control.app";

struct Answer {
    int32_t status = 0;
    nlohmann::json value;
};

bool isDock(const RunningApp& app);

// Whether `name` is an element the Dock draws now.
bool exists(const SimState& state, const std::string& name);
// The element's current instance (it changes when the element is drawn anew).
uint64_t instance(const SimState& state, const std::string& name);
// An element as the JSON of an accessibility answer.
nlohmann::json element(const std::string& name);

// An attribute of the Dock's application element ("AXChildren") or of one of
// its nodes (`node` empty: the application). Nothing when the tree does not
// answer it, so the app's own model does.
std::optional<Answer> attribute(const SimState& state, const std::string& node, const std::string& attribute);
// The actions of a node: "AXPress" for buttons.
std::vector<std::string> actions(const SimState& state, const std::string& node);

// Whether reading the children of `node` (empty: the application) changes the
// machine: a pending reveal or switch advances, volatile children are drawn anew.
bool childrenReadChangesMachine(const SimState& state, const std::string& node);
// Those changes.
void readChildren(SimState& state, const std::string& node);

// Opening the Mission Control application: toggles the overview.
void open(SimState& state);
// Presses a node; returns the accessibility status (0 when it took effect).
int32_t press(SimState& state, const std::string& node);

}  // namespace MissionControlTree
}  // namespace vantoro::sim
