#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/types/Point.h"
#include "platform/machine/PostedEvent.h"

namespace vantoro::sim {

// What synthetic input has done to the machine: where the pointer stands and
// the log of the events posted at the HID event tap (oldest first, at most
// kLogLimit: the whole state is rewritten at every post, so older entries
// are dropped).
struct HidState {
    static constexpr size_t kLogLimit = 1000;

    double pointerX = 0;
    double pointerY = 0;
    std::vector<PostedEvent> log;
    uint64_t nextSequence = 1;

    bool operator==(const HidState&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(HidState, pointerX, pointerY, log, nextSequence)

}  // namespace vantoro::sim
