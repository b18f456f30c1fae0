#include "native/App/canvas/EmptyCompatibilitySpace.h"

#include <nlohmann/json.hpp>

#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/types/PropertyNumbers.h"
#include "platform/mac/WindowServer.h"

namespace vantoro::EmptyCompatibilitySpace {
namespace {

using nlohmann::json;
namespace Numbers = platform::PropertyNumbers;

constexpr int64_t kFullscreenSpaceType = 4;
// A window of the app at least this tall (in points) still shows on its Space.
constexpr double kShowingHeight = 200;

// The app shows a window of its own at layer 0 taller than kShowingHeight.
bool showsWindow(int32_t pid) {
    namespace WS = platform::WindowServer;
    const auto rows = WS::copyWindowInfo(WS::kListOnScreenOnly | WS::kListExcludeDesktopElements, 0);
    if (!rows || !rows->is_array()) return false;
    for (const auto& row : *rows) {
        const auto owner = Numbers::field(row, "kCGWindowOwnerPID", Numbers::int32);
        const auto layer = Numbers::field(row, "kCGWindowLayer", Numbers::int64);
        const auto bounds = row.is_object() ? row.find("kCGWindowBounds") : row.end();
        if (!owner || *owner != pid || !layer || *layer != 0 || bounds == row.end()) continue;
        const auto height = Numbers::field(*bounds, "Height", Numbers::real);
        if (height && *height > kShowingHeight) return true;
    }
    return false;
}

// The arrow for the Space at `index` of `spaces`, which is the current one.
std::optional<std::string> arrowFromSpace(const json& space, size_t index, size_t count, const std::string& arrow) {
    const auto type = Numbers::field(space, "type", Numbers::int64);
    if (!type || *type != kFullscreenSpaceType) return std::nullopt;
    const auto pid = Numbers::field(space, "pid", Numbers::int32);
    if (!pid || !NativeCapCutCanvasPlan::isCompatibilityApp(*pid)) return std::nullopt;
    if (showsWindow(*pid)) return std::nullopt;
    return nextArrow(arrow, static_cast<int64_t>(index), static_cast<int64_t>(count));
}

}  // namespace

std::optional<std::string> step(uint32_t display, const std::string& arrow) {
    const auto managed = VTNativeSpaceBridge::managed();
    if (!managed || !managed->is_array()) return std::nullopt;
    const uint64_t current = NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt).currentSpace(display);
    for (const auto& entry : *managed) {
        const auto spaces = entry.is_object() ? entry.find("Spaces") : entry.end();
        if (spaces == entry.end() || !spaces->is_array()) continue;
        for (size_t index = 0; index < spaces->size(); ++index) {
            const auto id = Numbers::field((*spaces)[index], "id64", Numbers::uint64);
            if (id && *id == current) return arrowFromSpace((*spaces)[index], index, spaces->size(), arrow);
        }
    }
    return std::nullopt;
}

std::optional<std::string> nextArrow(const std::string& arrow, int64_t index, int64_t count) {
    if (count < 2 || index < 0 || index >= count) return std::nullopt;
    if (arrow == "ArrowRight") return index == count - 1 ? "ArrowLeft" : "ArrowRight";
    return index == 0 ? std::string("ArrowRight") : arrow;
}

}  // namespace vantoro::EmptyCompatibilitySpace
