#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// The Dock's Mission Control overview: whether it is shown, how it reacts to
// being opened and pressed, and the identity of the elements it draws. The
// tree itself is derived from the displays and their Spaces (see
// MissionControlTree).
struct MissionControl {
    bool shown = false;
    // After an open while hidden, the overview shows only once the Dock's
    // children have been read this many more times (0: at the open's answer).
    uint32_t revealAfterReads = 0;
    // The open answers success but the overview never shows.
    bool ignoresOpen = false;
    // Node names ("mc.spaces.add/1") or kinds ("mc.space") drawn anew each
    // time their parent's children are read.
    std::set<std::string> volatileNodes;
    // A Space-button press makes this Space current instead of the pressed one.
    std::optional<uint64_t> pressLandsOn;
    // After a Space-button press the overview stays shown and the Space does
    // not change until the Dock's children have been read this many more times.
    uint32_t switchAfterReads = 0;
    // Every press that took effect, as the pressed node's name.
    std::vector<std::string> presses;
    // An add-desktop press answers success but no desktop appears.
    bool addCreatesNothing = false;

    // Kept by the machine: reads left before a pending reveal or switch
    // happens, the pending switch's Space, the instance of every element
    // drawn since the overview last showed, and the counter for new ones.
    std::optional<uint32_t> pendingRevealReads;
    std::optional<uint64_t> pendingSwitchSpace;
    uint32_t pendingSwitchReads = 0;
    std::map<std::string, uint64_t> instances;
    uint64_t generation = 1;
    uint64_t nextInstance = 2;

    bool operator==(const MissionControl&) const = default;
};

void to_json(nlohmann::json& json, const MissionControl& overview);
// Fields not given keep their defaults.
void from_json(const nlohmann::json& json, MissionControl& overview);

}  // namespace vantoro::sim
