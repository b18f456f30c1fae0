#include "platform/sim/SyntheticEventTap.h"

#include <QString>

#include "platform/types/EventField.h"
#include "platform/machine/AppKitReading.h"
#include "platform/sim/InterfaceTree.h"

namespace vantoro::sim::SyntheticEventTap {
namespace {

using platform::EventType;

constexpr uint16_t kBackspace = 51;

std::string utf8(const std::u16string& units) {
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
}

bool isMouse(EventType type) {
    switch (type) {
        case EventType::leftMouseDown:
        case EventType::leftMouseUp:
        case EventType::rightMouseDown:
        case EventType::rightMouseUp:
        case EventType::mouseMoved:
        case EventType::leftMouseDragged:
        case EventType::rightMouseDragged:
        case EventType::otherMouseDown:
        case EventType::otherMouseUp:
        case EventType::otherMouseDragged: return true;
        default: return false;
    }
}

bool isKeyboard(EventType type) {
    return type == EventType::keyDown || type == EventType::keyUp || type == EventType::flagsChanged;
}

PostedEvent logged(const platform::SyntheticEvent& event, uint64_t sequence) {
    PostedEvent entry;
    entry.sequence = sequence;
    entry.type = static_cast<uint32_t>(event.type);
    entry.x = event.location.x;
    entry.y = event.location.y;
    entry.flags = event.flags;
    entry.clickState = event.integerField(platform::EventField::clickState);
    entry.button = static_cast<uint32_t>(event.button);
    entry.keyCode = event.keyCode;
    entry.text = utf8(event.text);
    entry.wheel1 = event.wheel1;
    entry.wheel2 = event.wheel2;
    entry.scrollPhase = event.integerField(platform::EventField::scrollPhase);
    entry.momentumPhase = event.integerField(platform::EventField::momentumPhase);
    if (event.type == EventType::gesture) {
        const auto reading = AppKitReading::read(event);
        entry.appKitType = reading.type;
        entry.magnifyPhase = reading.phase;
        entry.magnification = reading.magnification;
    }
    entry.userData = event.integerField(platform::EventField::sourceUserData);
    return entry;
}

void focusAt(SimState& state, platform::Point point) {
    const auto hit = InterfaceTree::at(state, point);
    if (hit && hit->element && hit->element->editable) {
        const std::string node = hit->element->node;
        InterfaceTree::record(state, hit->pid).focused = node;
    }
}

// Removes the last character (not a cut inside one) of UTF-8 text.
void deleteLast(std::string& value) {
    while (!value.empty()) {
        const bool continuation = (static_cast<unsigned char>(value.back()) & 0xC0) == 0x80;
        value.pop_back();
        if (!continuation) return;
    }
}

void type(SimState& state, const platform::SyntheticEvent& event) {
    const auto focus = InterfaceTree::focused(state);
    if (!focus || !focus->element->editable) return;
    const std::string node = focus->element->node;
    AppAccessibility& record = InterfaceTree::record(state, focus->pid);
    for (auto& element : record.elements) {
        if (element.node != node) continue;
        if (!event.text.empty()) {
            element.value += utf8(event.text);
        } else if (event.keyCode == kBackspace) {
            deleteLast(element.value);
        }
    }
}

}  // namespace

void deliver(SimState& state, const platform::SyntheticEvent& event) {
    PostedEvent entry = logged(event, state.hid.nextSequence++);
    if (isKeyboard(event.type)) entry.pid = state.frontmostPid();
    state.hid.log.push_back(std::move(entry));
    if (state.hid.log.size() > HidState::kLogLimit) state.hid.log.erase(state.hid.log.begin());
    if (isMouse(event.type)) {
        state.hid.pointerX = event.location.x;
        state.hid.pointerY = event.location.y;
    }
    if (event.type == EventType::leftMouseDown) focusAt(state, event.location);
    if (event.type == EventType::keyDown) type(state, event);
}

}  // namespace vantoro::sim::SyntheticEventTap
