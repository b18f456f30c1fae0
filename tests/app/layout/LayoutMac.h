#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/App/layout/LayoutWindow.h"
#include "platform/tasks/Clock.h"
#include "platform/types/Rect.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {

// A simulated Mac for the window layout: the default Mac without its
// windows, with the accessibility permission, so each test opens exactly the
// windows it arranges on display 1 (1512 by 982 points; the usable area
// leaves out the 25-point menu bar and the 70-point Dock).
class LayoutMac {
public:
    static constexpr uint32_t kDisplay = 1;
    static constexpr platform::Rect kUsable{0, 25, 1512, 887};
    static constexpr platform::Rect kLeft{0, 25, 752, 887};
    static constexpr platform::Rect kRight{760, 25, 752, 887};

    explicit LayoutMac(sim::SimulatedMac mac) : mac_(std::move(mac)) {
        mac_.transact([](sim::SimState& state) {
            while (!state.windows.empty()) state.closeWindow(state.windows.front().number);
            state.permissions.accessibility = true;
        });
    }

    int32_t addApp(const std::string& name) {
        return mac_.transact([&](sim::SimState& state) { return SimScenario::addApp(state, name); });
    }
    // Opens a window in front of the others on the display's current Space.
    uint32_t openWindow(int32_t pid, platform::Rect frame = {200, 150, 600, 400}) {
        return mac_.transact([&](sim::SimState& state) {
            return SimScenario::addWindow(state, pid, {state.display(kDisplay)->currentSpace}, frame);
        });
    }
    sim::Window window(uint32_t number) const { return *mac_.read().window(number); }
    std::string id(uint32_t number) const {
        const auto found = window(number);
        return LayoutWindow::identifier(found.ownerPid, found.number);
    }
    std::vector<std::string> ids(const std::vector<uint32_t>& numbers) const {
        std::vector<std::string> result;
        for (auto number : numbers) result.push_back(id(number));
        return result;
    }
    // The window's app asks for native full screen (or leaves it); the
    // window server animates it over the next 300 ms.
    void requestFullScreen(uint32_t number, bool on = true) {
        mac_.transact([&](sim::SimState& state) {
            state.requestNativeFullScreen(number, on, platform::Clock::current().wallMilliseconds());
        });
    }
    // The local user brings the window's app to the front with the window focused.
    void focus(uint32_t number) {
        mac_.transact([&](sim::SimState& state) {
            state.raiseWindow(number);
            state.activateApp(state.window(number)->ownerPid);
        });
    }
    template <typename Change>
    auto change(Change&& change) {
        return mac_.transact(std::forward<Change>(change));
    }

private:
    sim::SimulatedMac mac_;
};

}  // namespace vantoro::testing
