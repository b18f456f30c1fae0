#include "platform/mac/SyntheticEvents.h"

#include <set>

#include "platform/types/EventFlags.h"
#include "platform/machine/AppKitReading.h"
#include "platform/machine/EventData.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"
#include "platform/sim/SyntheticEventTap.h"

namespace vantoro::platform::SyntheticEvents {
namespace {

// Whether a making call may go ahead.
bool made(std::string_view operation) {
    const auto call = sim::SimulatedOperation::call(operation);
    return call && !sim::SimulatedOperation::failed(*call);
}

SyntheticEvent fresh(EventType type) {
    SyntheticEvent event;
    event.type = type;
    event.flags = EventFlags::nonCoalesced;
    return event;
}

// The bits the system sets on a new keyboard event of `keyCode`: arrows are
// keypad and function keys, F1 to F12 and the navigation keys function keys.
uint64_t keyBits(uint16_t keyCode) {
    static const std::set<uint16_t> functionKeys{96, 97, 98, 99, 100, 101, 103, 109, 111, 115, 116, 117, 118, 119, 120, 121, 122};
    if (keyCode >= 123 && keyCode <= 126) return EventFlags::numericPad | EventFlags::secondaryFunction;
    return functionKeys.count(keyCode) ? EventFlags::secondaryFunction : 0;
}

}  // namespace

std::optional<EventSource> createSource(EventSourceState state) {
    if (!made("createEventSource")) return std::nullopt;
    return EventSource{state};
}

std::optional<SyntheticEvent> createMouseEvent(EventType type, Point location, MouseButton button) {
    if (!made("createMouseEvent")) return std::nullopt;
    SyntheticEvent event = fresh(type);
    event.location = location;
    event.button = button;
    return event;
}

std::optional<SyntheticEvent> createKeyboardEvent(const std::optional<EventSource>&, uint16_t keyCode, bool down) {
    if (!made("createKeyboardEvent")) return std::nullopt;
    SyntheticEvent event = fresh(down ? EventType::keyDown : EventType::keyUp);
    event.keyCode = keyCode;
    event.flags |= keyBits(keyCode);
    return event;
}

std::optional<SyntheticEvent> createScrollWheelEvent(int32_t vertical, int32_t horizontal) {
    if (!made("createScrollWheelEvent")) return std::nullopt;
    SyntheticEvent event = fresh(EventType::scrollWheel);
    event.wheel1 = vertical;
    event.wheel2 = horizontal;
    return event;
}

std::optional<SyntheticEvent> createEvent() {
    if (!made("createEvent")) return std::nullopt;
    return SyntheticEvent{};
}

std::optional<std::vector<uint8_t>> createData(const SyntheticEvent& event) {
    if (!made("eventCreateData")) return std::nullopt;
    return sim::EventData::flatten(event);
}

std::optional<SyntheticEvent> createFromData(const std::vector<uint8_t>& bytes) {
    if (!made("eventCreateFromData")) return std::nullopt;
    return sim::EventData::restore(bytes);
}

std::optional<AppKitEvent> appKitEvent(const SyntheticEvent& event) {
    if (!made("appKitEvent")) return std::nullopt;
    return sim::AppKitReading::read(event);
}

void post(const SyntheticEvent& event) {
    const auto call = sim::SimulatedOperation::call("postEvent");
    if (!call || sim::SimulatedOperation::failed(*call) || !call->state->permissions.accessibility) return;
    try {
        sim::SimulatedMac::open().transact([&](sim::SimState& state) {
            if (state.permissions.accessibility) sim::SyntheticEventTap::deliver(state, event);
        });
    } catch (const sim::SimError&) {
        // A machine that cannot be written loses the event, as a full event queue would.
    }
}

}  // namespace vantoro::platform::SyntheticEvents
