#include "platform/sim/MissionControlTree.h"

#include <algorithm>

#include "platform/types/AXError.h"

namespace vantoro::sim::MissionControlTree {
namespace {

namespace AXError = platform::AXError;

constexpr const char* kDockList = "dock.list";
constexpr const char* kRoot = "mc";

struct Node {
    std::string kind;
    uint64_t target = 0;  // the display, or the Space of a Space button
};

std::optional<Node> parse(const std::string& name) {
    if (name == kDockList || name == kRoot) return Node{name, 0};
    const auto slash = name.find('/');
    if (slash == std::string::npos || slash + 1 == name.size()) return std::nullopt;
    const std::string digits = name.substr(slash + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 19) {
        return std::nullopt;
    }
    return Node{name.substr(0, slash), std::stoull(digits)};
}

std::string named(const std::string& kind, uint64_t target) { return kind + "/" + std::to_string(target); }

// Displays showing their own picture get a row in the overview.
std::vector<const Display*> overviewDisplays(const SimState& state) {
    std::vector<const Display*> displays;
    for (const auto& display : state.displays) {
        if (!display.mirrorOf) displays.push_back(&display);
    }
    return displays;
}

bool hasRow(const SimState& state, uint64_t display) {
    const auto displays = overviewDisplays(state);
    return std::any_of(displays.begin(), displays.end(), [&](const Display* d) { return d->id == display; });
}

std::optional<Node> drawn(const SimState& state, const std::string& name) {
    const auto node = parse(name);
    if (!node) return std::nullopt;
    if (node->kind == kDockList) return node;
    if (!state.missionControl.shown) return std::nullopt;
    if (node->kind == kRoot) return node;
    if (node->kind == "mc.space") {
        const Display* display = state.displayOfSpace(node->target);
        return display && hasRow(state, display->id) ? node : std::nullopt;
    }
    const bool displayNode = node->kind == "mc.display" || node->kind == "mc.spaces" || node->kind == "mc.spaces.list" ||
                             node->kind == "mc.spaces.add";
    return displayNode && hasRow(state, node->target) ? node : std::nullopt;
}

std::vector<std::string> childNames(const SimState& state, const std::string& parent) {
    if (parent.empty()) {
        std::vector<std::string> names{kDockList};
        if (state.missionControl.shown) names.push_back(kRoot);
        return names;
    }
    const auto node = drawn(state, parent);
    std::vector<std::string> names;
    if (!node) return names;
    if (node->kind == kRoot) {
        for (const Display* display : overviewDisplays(state)) names.push_back(named("mc.display", display->id));
    } else if (node->kind == "mc.display") {
        names.push_back(named("mc.spaces", node->target));
    } else if (node->kind == "mc.spaces") {
        names.push_back(named("mc.spaces.list", node->target));
        names.push_back(named("mc.spaces.add", node->target));
    } else if (node->kind == "mc.spaces.list") {
        for (const auto& space : state.shownSpaces(*state.display(static_cast<uint32_t>(node->target)))) {
            names.push_back(named("mc.space", space.id));
        }
    }
    return names;
}

bool isVolatile(const SimState& state, const std::string& name) {
    const auto& nodes = state.missionControl.volatileNodes;
    if (nodes.count(name)) return true;
    const auto node = parse(name);
    return node && nodes.count(node->kind);
}

bool isButton(const Node& node) { return node.kind == "mc.spaces.add" || node.kind == "mc.space"; }

std::string role(const Node& node) {
    if (isButton(node)) return "AXButton";
    if (node.kind == kDockList || node.kind == "mc.spaces.list") return "AXList";
    return "AXGroup";
}

Answer ok(nlohmann::json value) { return Answer{AXError::success, std::move(value)}; }
Answer noValue() { return Answer{AXError::noValue, nullptr}; }

Answer childrenAnswer(const SimState& state, const std::string& parent) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& name : childNames(state, parent)) list.push_back(element(name));
    return ok(std::move(list));
}

// The Space button's title, as the overview labels desktops.
Answer title(const SimState& state, const Node& node) {
    const auto spaces = state.shownSpaces(*state.displayOfSpace(node.target));
    const auto at = std::find_if(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == node.target; });
    return ok("Desktop " + std::to_string(at - spaces.begin() + 1));
}

void reveal(MissionControl& overview) {
    overview.shown = true;
    overview.pendingRevealReads.reset();
    // A newly shown overview draws every element anew.
    overview.generation = overview.nextInstance++;
    overview.instances.clear();
}

void switchTo(SimState& state, uint64_t space) {
    const Display* display = state.displayOfSpace(space);
    if (display) state.setCurrentSpace(display->id, space);
    state.missionControl.shown = false;
}

}  // namespace

bool isDock(const RunningApp& app) { return app.executablePath == kDockPath; }

bool exists(const SimState& state, const std::string& name) { return drawn(state, name).has_value(); }

uint64_t instance(const SimState& state, const std::string& name) {
    const auto found = state.missionControl.instances.find(name);
    return found == state.missionControl.instances.end() ? state.missionControl.generation : found->second;
}

nlohmann::json element(const std::string& name) { return nlohmann::json{{"node", name}}; }

std::optional<Answer> attribute(const SimState& state, const std::string& name, const std::string& attribute) {
    if (name.empty()) {
        if (attribute == "AXChildren") return childrenAnswer(state, name);
        return std::nullopt;
    }
    const auto node = drawn(state, name);
    if (!node) return Answer{AXError::invalidUIElement, nullptr};
    if (attribute == "AXChildren") return childrenAnswer(state, name);
    if (attribute == "AXRole") return ok(role(*node));
    if (attribute == "AXIdentifier") {
        if (node->kind == kDockList || node->kind == "mc.space") return noValue();
        return ok(node->kind);
    }
    if (attribute == "AXDisplayID" && node->kind == "mc.display") return ok(node->target);
    if (attribute == "AXTitle" && node->kind == "mc.space") return title(state, *node);
    return Answer{AXError::attributeUnsupported, nullptr};
}

std::vector<std::string> actions(const SimState& state, const std::string& name) {
    const auto node = drawn(state, name);
    if (node && isButton(*node)) return {"AXPress"};
    return {};
}

bool childrenReadChangesMachine(const SimState& state, const std::string& node) {
    const MissionControl& overview = state.missionControl;
    if (node.empty() && (overview.pendingRevealReads || overview.pendingSwitchSpace)) return true;
    const auto names = childNames(state, node);
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return isVolatile(state, name); });
}

void readChildren(SimState& state, const std::string& node) {
    MissionControl& overview = state.missionControl;
    if (node.empty() && overview.pendingRevealReads && --*overview.pendingRevealReads == 0) reveal(overview);
    if (node.empty() && overview.pendingSwitchSpace && --overview.pendingSwitchReads == 0) {
        const uint64_t space = *overview.pendingSwitchSpace;
        overview.pendingSwitchSpace.reset();
        switchTo(state, space);
    }
    for (const auto& name : childNames(state, node)) {
        if (isVolatile(state, name)) overview.instances[name] = overview.nextInstance++;
    }
}

void open(SimState& state) {
    MissionControl& overview = state.missionControl;
    if (overview.shown) {
        overview.shown = false;
        overview.pendingSwitchSpace.reset();
        return;
    }
    if (overview.pendingRevealReads) {
        overview.pendingRevealReads.reset();
        return;
    }
    if (overview.ignoresOpen) return;
    if (overview.revealAfterReads == 0) {
        reveal(overview);
    } else {
        overview.pendingRevealReads = overview.revealAfterReads;
    }
}

int32_t press(SimState& state, const std::string& name) {
    const auto node = drawn(state, name);
    if (!node) return AXError::invalidUIElement;
    if (!isButton(*node)) return AXError::actionUnsupported;
    MissionControl& overview = state.missionControl;
    overview.presses.push_back(name);
    if (node->kind == "mc.spaces.add") {
        if (overview.addCreatesNothing) return AXError::success;
        state.addSpace(static_cast<uint32_t>(node->target), SpaceType::ordinary);
        return AXError::success;
    }
    const uint64_t space = overview.pressLandsOn.value_or(node->target);
    if (overview.switchAfterReads == 0) {
        switchTo(state, space);
    } else {
        overview.pendingSwitchSpace = space;
        overview.pendingSwitchReads = overview.switchAfterReads;
    }
    return AXError::success;
}

}  // namespace vantoro::sim::MissionControlTree
