#include "platform/mac/DisplayServices.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "platform/sim/SimulatedMac.h"

namespace vantoro::platform::DisplayServices {
namespace {

using sim::FaultEffect;
using sim::SimState;

// What a "return" rule's JSON means as an answer; null is "nothing".
template <typename T>
struct Answer {
    static T from(const nlohmann::json& value) { return value.get<T>(); }
};
template <typename T>
struct Answer<std::optional<T>> {
    static std::optional<T> from(const nlohmann::json& value) {
        if (value.is_null()) return std::nullopt;
        return value.get<T>();
    }
};

// One call of a simulated read: a "fail" rule answers `failed`, a "return"
// rule its value, otherwise `read` answers from the machine as it stands
// after any "mutate" rule. A machine that cannot be read answers `failed`.
template <typename T, typename Read>
T simulated(std::string_view operation, T failed, Read read) {
    try {
        const sim::SimCall call = sim::SimulatedMac::open().call(operation);
        if (call.fault && call.fault->effect == FaultEffect::fail) return failed;
        if (call.fault && call.fault->effect == FaultEffect::returnValue) return Answer<T>::from(call.fault->value);
        return read(*call.state);
    } catch (const std::exception&) {
        return failed;
    }
}

bool isDuplicateLowResolution(const DisplayMode& mode, const std::vector<DisplayMode>& modes) {
    if (mode.pixelWidth != mode.pointWidth || mode.pixelHeight != mode.pointHeight) return false;
    return std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& other) {
        return other.pointWidth == mode.pointWidth && other.pointHeight == mode.pointHeight &&
               other.pixelWidth > mode.pixelWidth;
    });
}

}  // namespace

DisplayList onlineDisplayList(uint32_t capacity) {
    const auto ids = simulated("onlineDisplayList", std::optional<std::vector<uint32_t>>(), [](const SimState& state) {
        std::vector<uint32_t> online;
        for (const auto& display : state.displays) online.push_back(display.id);
        return std::optional(online);
    });
    DisplayList list;
    if (!ids) {
        list.error = DisplayError::failure;
        return list;
    }
    if (capacity == 0) {
        list.count = static_cast<uint32_t>(ids->size());
        return list;
    }
    list.ids.assign(ids->begin(), ids->begin() + std::min<size_t>(capacity, ids->size()));
    list.count = static_cast<uint32_t>(list.ids.size());
    return list;
}

uint32_t mainDisplayID() {
    return simulated("mainDisplay", uint32_t{0}, [](const SimState& state) {
        const sim::Display* main = state.mainDisplay();
        return main ? main->id : 0;
    });
}

std::optional<DisplayRect> bounds(uint32_t display) {
    return simulated("displayBounds", std::optional<DisplayRect>(), [&](const SimState& state) {
        const sim::Display* found = state.display(display);
        return found ? std::optional(found->bounds) : std::nullopt;
    });
}

std::optional<DisplayMode> currentMode(uint32_t display) {
    return simulated("displayMode", std::optional<DisplayMode>(), [&](const SimState& state) {
        const sim::Display* found = state.display(display);
        return found ? std::optional(found->mode) : std::nullopt;
    });
}

std::vector<DisplayMode> allModes(uint32_t display, bool includeDuplicateLowResolution) {
    return simulated("displayModes", std::vector<DisplayMode>(), [&](const SimState& state) {
        const sim::Display* found = state.display(display);
        std::vector<DisplayMode> modes;
        if (!found) return modes;
        for (const auto& mode : found->modes) {
            if (includeDuplicateLowResolution || !isDuplicateLowResolution(mode, found->modes)) modes.push_back(mode);
        }
        return modes;
    });
}

uint32_t mirrorsDisplay(uint32_t display) {
    return simulated("displayMirrorsDisplay", uint32_t{0}, [&](const SimState& state) {
        const sim::Display* found = state.display(display);
        return found && found->mirrorOf ? *found->mirrorOf : 0;
    });
}

bool isInMirrorSet(uint32_t display) {
    return simulated("displayIsInMirrorSet", false, [&](const SimState& state) {
        const sim::Display* found = state.display(display);
        if (!found) return false;
        if (found->mirrorOf) return true;
        return std::any_of(state.displays.begin(), state.displays.end(),
                           [&](const sim::Display& other) { return other.mirrorOf == display; });
    });
}

bool isOnline(uint32_t display) {
    return simulated("displayIsOnline", false, [&](const SimState& state) { return state.display(display) != nullptr; });
}

uint32_t vendorNumber(uint32_t display) {
    return simulated("displayVendorNumber", uint32_t{0}, [&](const SimState& state) {
        const sim::Display* found = state.display(display);
        return found ? found->vendorID : 0;
    });
}

uint32_t modelNumber(uint32_t display) {
    return simulated("displayModelNumber", uint32_t{0}, [&](const SimState& state) {
        const sim::Display* found = state.display(display);
        return found ? found->productID : 0;
    });
}

uint32_t serialNumber(uint32_t display) {
    return simulated("displaySerialNumber", uint32_t{0}, [&](const SimState& state) {
        const sim::Display* found = state.display(display);
        return found ? found->serial : 0;
    });
}

std::optional<std::string> uuid(uint32_t display) {
    return simulated("displayUUID", std::optional<std::string>(), [&](const SimState& state) {
        const sim::Display* found = state.display(display);
        return found ? std::optional(found->uuid) : std::nullopt;
    });
}

}  // namespace vantoro::platform::DisplayServices
