#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// How far one app's full-screen windows reach past the display that shows
// them after that display changed size: points beyond each edge (a window
// that spills left starts left of the display). It applies to the next
// `changes` display changes that resize the app's full-screen windows and
// then ends; 0 means every such change. An app without one fills the display
// exactly.
struct FullScreenSpill {
    int32_t pid = 0;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    uint32_t changes = 0;

    bool operator==(const FullScreenSpill&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(FullScreenSpill, pid, left, top, right, bottom, changes)

}  // namespace vantoro::sim
