#include "platform/mac/WindowServer.h"

#include <unistd.h>

#include <algorithm>

#include "platform/types/AXError.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::WindowServer {
namespace {

using nlohmann::json;

constexpr int32_t kFullscreenSpaceType = 4;

// One read of the machine: the failed answer under a "fail" rule or when the
// machine cannot be read, `fromValue` of a "return" rule's value, else `read`.
template <typename T, typename FromValue, typename Read>
T answer(std::string_view operation, T failed, FromValue fromValue, Read read) {
    const auto call = sim::SimulatedOperation::call(operation);
    if (!call || sim::SimulatedOperation::failed(*call)) return failed;
    if (const json* value = sim::SimulatedOperation::returned(*call)) return fromValue(*value);
    return read(*call->state);
}

// One request that changes the machine: under a "fail" rule its error code,
// under a "return" rule the returned code with no effect, else `change`
// applied in one transaction (its SimError refusal is `refused`).
template <typename Change>
int32_t request(std::string_view operation, int32_t refused, Change change) {
    const auto call = sim::SimulatedOperation::call(operation);
    if (!call) return kFailure;
    if (sim::SimulatedOperation::failed(*call)) return sim::SimulatedOperation::errorCode(*call, kFailure);
    if (const json* value = sim::SimulatedOperation::returned(*call))
        return value->is_number_integer() ? value->get<int32_t>() : kSuccess;
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& state) { return change(state); });
    } catch (const sim::SimError&) {
        return refused;
    }
}

std::optional<json> optionalJson(const json& value) {
    if (value.is_null()) return std::nullopt;
    return value;
}

int32_t integerOr(const json& value, int32_t fallback) { return value.is_number_integer() ? value.get<int32_t>() : fallback; }

const sim::Space* findSpace(const sim::SimState& state, uint64_t id) {
    for (const auto& display : state.displays) {
        if (const sim::Space* space = display.space(id)) return space;
    }
    return nullptr;
}

// The process a fullscreen Space belongs to: the owner of the window that
// went into native full screen there, else of the first window on it.
std::optional<int32_t> fullscreenSpaceOwner(const sim::SimState& state, uint64_t space) {
    for (const auto& record : state.nativeFullScreens) {
        if (record.space != space) continue;
        if (const sim::Window* window = state.window(record.window)) return window->ownerPid;
    }
    for (const auto& window : state.windows) {
        if (window.spaces.count(space)) return window.ownerPid;
    }
    return std::nullopt;
}

json spacesOf(const sim::SimState& state, const std::vector<sim::Space>& shown) {
    json spaces = json::array();
    for (const auto& space : shown) {
        json entry{{"ManagedSpaceID", space.id},
                   {"id64", space.id},
                   {"type", space.type == sim::SpaceType::ordinary ? 0 : kFullscreenSpaceType}};
        if (space.type != sim::SpaceType::ordinary) {
            if (const auto owner = fullscreenSpaceOwner(state, space.id)) entry["pid"] = *owner;
        }
        spaces.push_back(std::move(entry));
    }
    return spaces;
}

// Every simulated window is drawn opaque from a buffered backing store, as
// a modern app's are; a "return" rule on the list answers other values.
constexpr double kOpaque = 1.0;
constexpr int64_t kBufferedStore = 2;

json windowRow(const sim::SimState& state, const sim::Window& window) {
    json row{{"kCGWindowNumber", window.number},
             {"kCGWindowOwnerPID", window.ownerPid},
             {"kCGWindowLayer", window.layer},
             {"kCGWindowAlpha", kOpaque},
             {"kCGWindowStoreType", kBufferedStore},
             {"kCGWindowBounds",
              {{"X", window.frame.x}, {"Y", window.frame.y}, {"Width", window.frame.width}, {"Height", window.frame.height}}}};
    if (window.onScreen) row["kCGWindowIsOnscreen"] = true;
    const sim::RunningApp* owner = state.app(window.ownerPid);
    if (owner && !owner->name.empty()) row["kCGWindowOwnerName"] = owner->name;
    return row;
}

std::vector<WindowTagRow> tagRowsFrom(const json& value) {
    std::vector<WindowTagRow> rows;
    for (const auto& row : value) rows.push_back({row.at("window").get<uint32_t>(), row.at("tags").get<uint64_t>()});
    return rows;
}

}  // namespace

bool openFramework(const std::string& path) {
    return answer(
        "openFramework", false, [](const json& value) { return value.is_boolean() && value.get<bool>(); },
        [&](const sim::SimState& state) { return path == kFrameworkPath && state.privateFunctions.frameworkPresent; });
}

bool resolves(const std::string& name) {
    return answer(
        "resolveFunction", false, [](const json& value) { return value.is_boolean() && value.get<bool>(); },
        [&](const sim::SimState& state) { return state.privateFunctions.resolves(name); });
}

int32_t mainConnectionID() {
    return answer(
        "mainConnection", 0, [](const json& value) { return integerOr(value, 0); },
        [](const sim::SimState&) { return static_cast<int32_t>(::getpid()); });
}

std::optional<json> copyManagedDisplaySpaces(int32_t) {
    return answer("managedDisplaySpaces", std::optional<json>(), optionalJson, [](const sim::SimState& state) {
        // A mirrored pair is one entry, under the display whose picture both show.
        json displays = json::array();
        for (const auto& display : state.displays) {
            if (display.mirrorOf) continue;
            displays.push_back({{"Display Identifier", display.uuid},
                                {"Spaces", spacesOf(state, state.shownSpaces(display))},
                                {"Current Space", {{"ManagedSpaceID", display.currentSpace}, {"id64", display.currentSpace}}}});
        }
        return std::optional(displays);
    });
}

std::optional<json> copySpacesForWindows(int32_t, int32_t, const std::vector<uint32_t>& windows) {
    return answer("spacesForWindows", std::optional<json>(), optionalJson, [&](const sim::SimState& state) {
        std::set<uint64_t> spaces;
        for (uint32_t number : windows) {
            if (const sim::Window* window = state.window(number)) spaces.insert(window->spaces.begin(), window->spaces.end());
        }
        return std::optional(json(spaces));
    });
}

int32_t spaceGetType(int32_t, uint64_t space) {
    return answer(
        "spaceType", 0, [](const json& value) { return integerOr(value, 0); },
        [&](const sim::SimState& state) {
            const sim::Space* found = findSpace(state, space);
            return found && found->type == sim::SpaceType::fullscreen ? kFullscreenSpaceType : 0;
        });
}

int32_t spaceGetCompatID(int32_t, uint64_t space) {
    return answer(
        "spaceCompatID", 0, [](const json& value) { return integerOr(value, 0); },
        [&](const sim::SimState& state) {
            const sim::Space* found = findSpace(state, space);
            return found ? found->compatID : 0;
        });
}

int32_t spaceSetCompatID(int32_t, uint64_t space, int32_t compatID) {
    return request("setSpaceCompatID", kIllegalArgument, [&](sim::SimState& state) {
        state.setSpaceCompatID(space, compatID);
        return kSuccess;
    });
}

int32_t setWindowListWorkspace(int32_t, const std::vector<uint32_t>& windows, int32_t workspace) {
    return request("setWindowListWorkspace", kIllegalArgument, [&](sim::SimState& state) {
        std::optional<uint64_t> target;
        for (const auto& display : state.displays) {
            for (const auto& space : display.spaces) {
                if (workspace != 0 && space.compatID == workspace) target = space.id;
            }
        }
        if (!target) return kIllegalArgument;
        for (uint32_t number : windows) {
            if (state.window(number)) state.moveWindowToSpace(number, *target);
        }
        return kSuccess;
    });
}

uint64_t managedDisplayGetCurrentSpace(int32_t, const std::string& displayUUID) {
    return answer(
        "currentSpace", uint64_t{0}, [](const json& value) { return value.is_number_unsigned() ? value.get<uint64_t>() : 0; },
        [&](const sim::SimState& state) {
            for (const auto& display : state.displays) {
                if (display.uuid == displayUUID) return display.mirrorOf ? uint64_t{0} : display.currentSpace;
            }
            return uint64_t{0};
        });
}

std::optional<WindowQuery> windowQueryWindows(int32_t, const std::vector<uint32_t>& windows) {
    return answer(
        "windowQuery", std::optional<WindowQuery>(),
        [](const json& value) { return std::optional(WindowQuery{tagRowsFrom(value)}); },
        [&](const sim::SimState& state) {
            WindowQuery query;
            for (uint32_t number : windows) {
                if (const sim::Window* window = state.window(number)) query.rows.push_back({number, window->tags});
            }
            return std::optional(query);
        });
}

std::optional<WindowIterator> windowQueryResultCopyWindows(const WindowQuery& query) {
    return answer(
        "windowQueryIterator", std::optional<WindowIterator>(),
        [](const json& value) { return std::optional(WindowIterator(tagRowsFrom(value))); },
        [&](const sim::SimState&) { return std::optional(WindowIterator(query.rows)); });
}

std::optional<std::map<std::string, std::string>> bridgedMoveClass() {
    using Methods = std::optional<std::map<std::string, std::string>>;
    return answer(
        "bridgedMoveClass", Methods(),
        [](const json& value) { return value.is_null() ? Methods() : Methods(value.get<std::map<std::string, std::string>>()); },
        [](const sim::SimState& state) { return state.privateFunctions.bridgedMoveClass; });
}

std::unique_ptr<BridgedMoveOperation> newBridgedMoveOperation(const std::vector<uint32_t>& windows, uint64_t space) {
    const auto call = sim::SimulatedOperation::call("bridgedMoveCreate");
    if (!call || sim::SimulatedOperation::failed(*call) || sim::SimulatedOperation::returned(*call)) return nullptr;
    return std::make_unique<BridgedMoveOperation>(windows, space);
}

int32_t axUIElementGetWindow(const AXUIElement& element, uint32_t& window) {
    return answer(
        "axElementWindow", AXError::failure,
        [&](const json& value) {
            window = value.is_number_unsigned() ? value.get<uint32_t>() : 0;
            return AXError::success;
        },
        [&](const sim::SimState& state) {
            // An element that is not a window (the Finder's desktop) has no number to give.
            if (element.isNode()) return AXError::illegalArgument;
            const sim::Window* found = state.window(element.windowNumber());
            if (element.isApplication() || !found || found->ownerPid != element.pid() ||
                found->ownerBirth != element.processBirth()) {
                return AXError::invalidUIElement;
            }
            window = found->number;
            return AXError::success;
        });
}

std::optional<bool> windowIsOrderedIn(int32_t, uint32_t number) {
    const auto fromValue = [](const json& value) { return value.is_boolean() ? std::optional(value.get<bool>()) : std::nullopt; };
    return answer("windowOrderedIn", std::optional<bool>(), fromValue, [&](const sim::SimState& state) -> std::optional<bool> {
        const sim::Window* window = state.window(number);
        if (!window) return std::nullopt;
        const sim::RunningApp* owner = state.app(window->ownerPid);
        return !window->orderedOut && !window->minimized && !(owner && owner->hidden);
    });
}

std::optional<json> copyWindowInfo(uint32_t option, uint32_t) {
    // The machine draws no desktop elements, so excluding them changes nothing.
    const bool onScreenOnly = (option & kListOnScreenOnly) != 0;
    return answer(onScreenOnly ? "onScreenWindowList" : "windowList", std::optional<json>(), optionalJson,
                  [&](const sim::SimState& state) {
                      json rows = json::array();
                      for (const auto& window : state.windows) {
                          if (!onScreenOnly || window.onScreen) rows.push_back(windowRow(state, window));
                      }
                      return std::optional(rows);
                  });
}

}  // namespace vantoro::platform::WindowServer
