#pragma once

#include <string>
#include <vector>

#include "platform/machine/PostedEvent.h"

namespace vantoro::testing {

// What the simulated Mac received, read with `vantoro-sim hid-log` (the
// events posted at its HID event tap) and told in a few lines: each read
// gives only the events after those of the read before.
class HidReport {
public:
    explicit HidReport(std::string tool) : tool_(std::move(tool)) {}

    // The events posted since the last call; nothing when the tool fails.
    std::vector<sim::PostedEvent> newEvents();
    // The events as lines for a person: presses and releases with their
    // points, runs of pointer moves as one line, wheel turns, and keys as
    // the text they typed.
    static std::vector<std::string> describe(const std::vector<sim::PostedEvent>& events);

private:
    std::string tool_;
    size_t seen_ = 0;
};

}  // namespace vantoro::testing
