#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/FaultRule.h"
#include "platform/sim/SimState.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

// The simulated Mac as the bridge tests look at it: the displays online, and
// faults and displays added the way another app or the user would.
class BridgeTest : public VantoroTest {
protected:
    static constexpr uint32_t kBuiltIn = 1;

    sim::SimState machine() const { return simulatedMac().read(); }

    const sim::Display& displayOf(const sim::SimState& state, uint32_t id) const {
        const sim::Display* display = state.display(id);
        if (!display) throw std::runtime_error("display " + std::to_string(id) + " is not online");
        return *display;
    }

    std::vector<uint32_t> onlineIDs() const {
        std::vector<uint32_t> ids;
        for (const auto& display : machine().displays) ids.push_back(display.id);
        return ids;
    }

    void addFault(const std::string& operation, sim::FaultEffect effect, nlohmann::json value = nullptr,
                  uint32_t count = 1, uint32_t skip = 0) const {
        simulatedMac().transact(
            [&](sim::SimState& state) { state.addFault({operation, skip, count, effect, std::move(value)}); });
    }

    // An external display of 1920 by 1080 points at scale 1, connected right of the others.
    uint32_t connectDisplay(uint32_t vendor = 0x10AC, uint32_t serial = 7) const {
        sim::Display display;
        display.name = "External";
        display.vendorID = vendor;
        display.serial = serial;
        display.mode = {1920, 1080, 1920, 1080, 1};
        return simulatedMac().transact([&](sim::SimState& state) { return state.addDisplay(display); });
    }

    void disconnectDisplay(uint32_t id) const {
        simulatedMac().transact([&](sim::SimState& state) { state.removeDisplay(id); });
    }
};

}  // namespace vantoro::testing
