#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/bridge/VTDockIdentity.h"
#include "native/bridge/VTWindowTag.h"
#include "platform/types/AXUIElement.h"

namespace vantoro {

// The result of one window move: string keys, integer values. A refused move
// holds exactly {"attempted": 0, "clean": 1}; a move that went down one of the
// two roads holds the keys of that road (see move()).
using VTMoveResult = std::map<std::string, int64_t>;

// The lowest layer over the window server's private Spaces functions. It keeps
// nothing but which functions resolved, decides nothing about what to move,
// never retries and never throws of its own: when the platform lacks what an
// operation needs it answers nothing, 0, false or the refusal.
//
// The private framework is opened and its core functions resolved once per
// process, on the first operation that needs them; a function that does not
// resolve disables only the operations that use it.
class VTNativeSpaceBridge final {
public:
    VTNativeSpaceBridge() = delete;

    // Every core function resolved.
    static bool available();
    // The window server's description of every managed display and its Spaces.
    static std::optional<nlohmann::json> managed();
    // The ids of the Spaces the window is on.
    static std::optional<std::vector<uint64_t>> membership(uint32_t window);
    // The compatibility id tagged on the Space (0: untagged).
    static std::optional<int32_t> compatibility(uint64_t space);
    // Removes this move's tag `token` from an ordinary Space: true when the
    // Space carries no tag afterwards, false when the tag is someone else's or
    // cannot be cleared.
    static bool clearCompatibility(uint64_t space, int32_t token);
    // The display's current Space; 0 when unknown.
    static uint64_t currentSpace(uint32_t display);
    // The window number an accessibility element stands for; 0 when unknown.
    static uint32_t windowIdentifier(const platform::AXUIElement& element);

    // Moves one window from the ordinary Space `from` to the ordinary Space
    // `to`, after checking that the window is on `from` alone, the target is
    // untagged and `valid` holds. The window server's bridged move operation is
    // used when it has exactly the expected shape ("bridgeVersion" 3, keys
    // attempted, clean, tagError, moveError, bridgeVersion); otherwise the
    // target is tagged with `token` for the duration of the move and the window
    // sent to that workspace ("bridgeVersion" 2, eight keys). A platform
    // exception on the bridged road is reported as "moveError" 1000; on the tag
    // road it passes on after the tag has been cleaned up.
    static VTMoveResult move(uint32_t window, uint64_t from, uint64_t to, int32_t token, const std::function<bool()>& valid);

    // Two stable reads of the tag words of 1 to 512 windows, each identity a
    // dictionary {"windowID", "pid", "epoch"} of a live, layer-0 window owned by
    // that process; nothing when any input or read does not hold.
    static std::optional<std::vector<VTWindowTag>> stableWindowTags(const nlohmann::json& identities);
    // The current user's Dock (empty when none runs); nothing when more than
    // one runs or a Dock fails its rechecks.
    static std::optional<std::vector<VTDockIdentity>> dockIdentities();
    // The start time of a process in microseconds, accepted when two reads
    // agree; 0 when unknown.
    static uint64_t processEpoch(int32_t pid);

    // Forgets what the load step resolved, so the next operation loads again.
    // Tests that give each case its own simulated machine call it first.
    static void reloadForTesting();
};

}  // namespace vantoro
