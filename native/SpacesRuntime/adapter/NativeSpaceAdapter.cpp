#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"

#include <algorithm>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/types/PropertyNumbers.h"
#include "platform/mac/Screens.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {

NativeSpaceAdapter::NativeSpaceAdapter(NativeSpacePolicy policy, std::optional<std::filesystem::path> censusReceiptDirectory)
    : policy_(policy), censusReceiptDirectory_(std::move(censusReceiptDirectory)) {}

void NativeSpaceAdapter::requireEffects() const {
    if (policy_ == NativeSpacePolicy::disabled) throw NativeSpaceFailure(NativeSpaceFailure::Case::disabled);
    if (!platform::Accessibility::isProcessTrusted()) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
    if (!VTNativeSpaceBridge::available()) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
}

uint64_t NativeSpaceAdapter::currentSpace(uint32_t display) const { return VTNativeSpaceBridge::currentSpace(display); }

int32_t NativeSpaceAdapter::compatibility(uint64_t space) const {
    const auto tag = VTNativeSpaceBridge::compatibility(space);
    if (!tag) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
    return *tag;
}

Rect NativeSpaceAdapter::bounds(uint32_t display) const {
    const auto displayBounds = platform::DisplayServices::bounds(display).value_or(platform::DisplayRect{});
    const Rect b{displayBounds.x, displayBounds.y, displayBounds.width, displayBounds.height};
    for (const auto& screen : platform::Screens::screens()) {
        const auto number =
            platform::PropertyNumbers::field(screen.deviceDescription, "NSScreenNumber", platform::PropertyNumbers::uint32);
        if (!number || *number != display) continue;
        // Screen rectangles grow upward from the main screen's bottom; display bounds grow downward from its top.
        const auto& frame = screen.frame;
        const auto& visible = screen.visibleFrame;
        return Rect{b.x + visible.x - frame.x, b.y + (frame.y + frame.height) - (visible.y + visible.height), visible.width,
                    visible.height};
    }
    return b;
}

std::optional<nlohmann::json> NativeSpaceAdapter::copyWindowList(uint32_t option) {
    auto rows = platform::WindowServer::copyWindowInfo(option, 0);
    const bool dictionaries = rows && rows->is_array() &&
                              std::all_of(rows->begin(), rows->end(), [](const nlohmann::json& row) { return row.is_object(); });
    if (!dictionaries) return std::nullopt;
    return rows;
}

nlohmann::json NativeSpaceAdapter::windowList(uint32_t option) {
    auto rows = copyWindowList(option);
    if (!rows) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
    return std::move(*rows);
}

platform::AXValue NativeSpaceAdapter::attribute(const platform::AXUIElement& element, const std::string& name) {
    auto answer = platform::Accessibility::copyAttributeValue(element, name);
    if (answer.status != platform::AXError::success) throw NativeSpaceFailure::ax(name, answer.status);
    return std::move(answer.value);
}

}  // namespace vantoro
