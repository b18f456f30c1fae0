#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/types/InputEvent.h"
#include "platform/mac/EventMonitorToken.h"

namespace vantoro::platform {

// The application framework's input-event monitors, answered by the simulated
// Mac: a local monitor sees the events delivered to this process, a global one
// those delivered to every other application. Events are delivered by the
// machine (the "postInputEvent" command, from any process or a "mutate"
// rule); each process takes in what was delivered since it last looked on its
// main thread whenever a pause of the platform clock ends, before the paused
// task goes on, and calls the handler of every monitor whose mask has the
// event's type bit, in the order the events were delivered. A monitor sees
// only events delivered after its install. Main thread only.
namespace EventMonitors {

using Handler = std::function<void(const InputEvent&)>;

// "addLocalMonitorForEvents": nothing under a "fail" rule or when the machine
// cannot be read.
std::optional<EventMonitorToken> addLocal(uint64_t mask, Handler handler);
// "addGlobalMonitorForEvents": as addLocal, for events of other applications.
std::optional<EventMonitorToken> addGlobal(uint64_t mask, Handler handler);
// Removes an installed monitor; an unknown or removed token does nothing.
void remove(EventMonitorToken token);
// How many monitors this process has installed.
size_t installedCount();
// The tokens of the monitors installed now, in the order they were installed.
std::vector<EventMonitorToken> installedTokens();
// "inputEventDelivery": takes in what was delivered now, as a pause's end
// does ("mutate" rules on it land during a pause; "fail" delays delivery to
// the next look).
void deliverPending();

}  // namespace EventMonitors
}  // namespace vantoro::platform
