#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types/AppKitEvent.h"
#include "platform/types/EventSource.h"
#include "platform/types/SyntheticEvent.h"

namespace vantoro::platform {

// Making input events and posting them at the HID event tap, answered by the
// simulated Mac. Each call is a simulated operation (named in quotes); a
// "fail" rule on a making call makes nothing. A new event carries the
// non-coalesced flag; a new keyboard event of an arrow key also the
// numeric-pad and secondary-function bits, of a function or navigation key
// the secondary-function bit.
namespace SyntheticEvents {

// "createEventSource".
std::optional<EventSource> createSource(EventSourceState state);
// "createMouseEvent": a mouse event of `type` at `location` for `button`.
std::optional<SyntheticEvent> createMouseEvent(EventType type, Point location, MouseButton button);
// "createKeyboardEvent": a key-down or key-up of `keyCode`, from `source` or
// from no source.
std::optional<SyntheticEvent> createKeyboardEvent(const std::optional<EventSource>& source, uint16_t keyCode, bool down);
// "createScrollWheelEvent": a scroll in pixels with two wheels (vertical, horizontal).
std::optional<SyntheticEvent> createScrollWheelEvent(int32_t vertical, int32_t horizontal);
// "createEvent": an empty event without a source.
std::optional<SyntheticEvent> createEvent();

// "eventCreateData": the event flattened to bytes (see sim/EventData).
std::optional<std::vector<uint8_t>> createData(const SyntheticEvent& event);
// "eventCreateFromData": the event those bytes describe; nothing for bytes of
// any other shape.
std::optional<SyntheticEvent> createFromData(const std::vector<uint8_t>& bytes);
// "appKitEvent": the application framework's event made from `event`
// (nothing under a "fail" rule).
std::optional<AppKitEvent> appKitEvent(const SyntheticEvent& event);

// "postEvent": posts the event at the HID event tap. Without the
// accessibility permission the system drops it, as it drops the events of an
// untrusted process; a "fail" rule drops it too.
void post(const SyntheticEvent& event);

}  // namespace SyntheticEvents
}  // namespace vantoro::platform
