#include "platform/sim/InterfaceTree.h"

#include <algorithm>

namespace vantoro::sim::InterfaceTree {
namespace {

bool contains(const platform::Rect& frame, platform::Point point) {
    return point.x >= frame.x && point.x < frame.x + frame.width && point.y >= frame.y && point.y < frame.y + frame.height;
}

const InterfaceElement* smallestAt(const AppAccessibility* record, uint32_t window, platform::Point point) {
    if (!record) return nullptr;
    const InterfaceElement* found = nullptr;
    for (const auto& element : record->elements) {
        if (element.window != window || !contains(element.frame, point)) continue;
        if (!found || element.frame.width * element.frame.height < found->frame.width * found->frame.height) found = &element;
    }
    return found;
}

}  // namespace

std::optional<Hit> at(const SimState& state, platform::Point point) {
    for (const auto& window : state.windows) {
        if (!window.onScreen || !contains(window.frame, point) || !state.app(window.ownerPid)) continue;
        return Hit{window.ownerPid, window.number, smallestAt(state.appAccessibility(window.ownerPid), window.number, point)};
    }
    return std::nullopt;
}

std::optional<Focus> focused(const SimState& state) {
    const auto front = std::find_if(state.apps.begin(), state.apps.end(), [](const RunningApp& app) { return app.frontmost; });
    if (front == state.apps.end()) return std::nullopt;
    const AppAccessibility* record = state.appAccessibility(front->pid);
    const InterfaceElement* element = record ? record->element(record->focused) : nullptr;
    if (!element) return std::nullopt;
    return Focus{front->pid, element};
}

AppAccessibility& record(SimState& state, int32_t pid) {
    const auto found = std::find_if(state.accessibility.begin(), state.accessibility.end(),
                                    [&](const AppAccessibility& answers) { return answers.pid == pid; });
    if (found != state.accessibility.end()) return *found;
    AppAccessibility created;
    created.pid = pid;
    state.accessibility.push_back(created);
    return state.accessibility.back();
}

}  // namespace vantoro::sim::InterfaceTree
