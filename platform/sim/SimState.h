#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ProcessTable.h"
#include "platform/sim/Display.h"
#include "platform/sim/FaultRule.h"
#include "platform/sim/Permissions.h"
#include "platform/sim/PowerAssertion.h"
#include "platform/sim/Rect.h"
#include "platform/sim/RunningApp.h"
#include "platform/sim/Window.h"

namespace vantoro::sim {

// Simulated processes get pids above any Linux pid, so they never collide with real ones.
inline constexpr int32_t kFirstSimulatedPid = platform::kLargestLinuxPid + 1;

// The whole simulated Mac as one value. SimulatedMac stores it; the changes
// below keep it consistent (owners exist, Spaces exist, `onScreen` follows
// the current Spaces) and throw SimError when a request names something the
// machine does not have or carries a bad value.
struct SimState {
    std::string osBuild = "24F74";
    Permissions permissions;
    std::vector<Display> displays;
    std::vector<RunningApp> apps;
    // Front to back, as the window server lists them.
    std::vector<Window> windows;
    std::vector<FaultRule> faults;
    std::vector<PowerAssertion> powerAssertions;
    // Counters for new ids, never reused within one machine.
    int32_t nextPid = kFirstSimulatedPid;
    uint32_t nextWindowNumber = 100;
    uint64_t nextSpaceId = 1;
    uint64_t lastBirth = 0;
    uint32_t nextAssertionId = 1;

    bool operator==(const SimState&) const = default;

    const RunningApp* app(int32_t pid) const;
    const Window* window(uint32_t number) const;
    const Display* display(uint32_t id) const;
    const Display* mainDisplay() const;
    const Display* displayOfSpace(uint64_t space) const;

    // Starts a process for `app` (its pid and birth are assigned) and returns
    // the pid. An empty executable path becomes the usual one for its name.
    int32_t addApp(RunningApp app);
    // Opens `window` for its owner (its number and owner birth are assigned)
    // in front of the others and returns its number. A window without Spaces
    // goes to the current Space of the main display.
    uint32_t addWindow(Window window);
    void closeWindow(uint32_t number);
    void moveWindow(uint32_t number, const Rect& frame);
    // Makes `space` the window's only Space.
    void moveWindowToSpace(uint32_t number, uint64_t space);
    // The process ends: its app and its windows are gone.
    void endProcess(int32_t pid);
    // The pid is taken by a new process of the same app: it gets a new birth
    // and the old process's windows are gone. Returns the new birth.
    uint64_t rebirthProcess(int32_t pid);
    void setCurrentSpace(uint32_t display, uint64_t space);
    // Appends a Space to the display's list and returns its id.
    uint64_t addSpace(uint32_t display, SpaceType type);
    // Records a power assertion and returns its id (never 0).
    uint32_t createPowerAssertion(std::string type, std::string name, int32_t ownerPid);
    // Removes the assertion; false when no assertion has that id.
    bool releasePowerAssertion(uint32_t id);
    void addFault(FaultRule rule);
    // Counts one call of `operation` against the first rule for it and returns
    // that rule (as it stood) when the call must take its effect.
    std::optional<FaultRule> takeFault(std::string_view operation);
    bool hasFault(std::string_view operation) const;

private:
    Window& requireWindow(uint32_t number);
    RunningApp& requireApp(int32_t pid);
    Display& requireDisplay(uint32_t id);
    uint64_t nextBirth();
    void refreshOnScreen();
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimState, osBuild, permissions, displays, apps, windows, faults,
                                                powerAssertions, nextPid, nextWindowNumber, nextSpaceId, lastBirth,
                                                nextAssertionId)

}  // namespace vantoro::sim
