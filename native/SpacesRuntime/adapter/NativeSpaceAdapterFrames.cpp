#include <algorithm>
#include <cmath>

#include "native/SpacesRuntime/adapter/AdapterReadValues.h"
#include "native/SpacesRuntime/adapter/NativeFrameWriteSequence.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/adapter/NativeWindowDispatchProof.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/types/AXError.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;
using AdapterReadValues::kMaximumListRows;

constexpr double kFrameLimit = 1'000'000;

bool bounded(double value) { return std::isfinite(value) && std::fabs(value) < kFrameLimit; }

}  // namespace

std::vector<const nlohmann::json*> NativeSpaceAdapter::rowsOfWindow(const nlohmann::json& rows, uint32_t window) {
    std::vector<const nlohmann::json*> found;
    for (const auto& row : rows) {
        if (platform::WindowInfo::number(row) == window) found.push_back(&row);
    }
    return found;
}

Rect NativeSpaceAdapter::frame(const Window& window) const {
    verify(window);
    const auto* element = boundElement(window);
    if (!element) throw NativeSpaceFailure(Case::unsupported);
    // Each read is checked before the next, so a position with no value is
    // reported as such whatever the size read would have said.
    const auto present = [&](const char* name) {
        auto value = attribute(*element, name);
        if (std::holds_alternative<std::monostate>(value)) throw NativeSpaceFailure(Case::unsupported);
        return value;
    };
    const auto position = present("AXPosition");
    const auto size = present("AXSize");
    const auto* point = std::get_if<platform::Point>(&position);
    const auto* extent = std::get_if<platform::Size>(&size);
    if (!point || !extent) throw NativeSpaceFailure(Case::unsupported);
    const Rect read{point->x, point->y, extent->width, extent->height};
    if (!bounded(read.x) || !bounded(read.y) || !bounded(read.width) || !bounded(read.height)) {
        throw NativeSpaceFailure(Case::unsupported);
    }
    return read;
}

NativeFrameCapabilities NativeSpaceAdapter::frameCapabilities(const Window& window) const {
    verify(window);
    const auto* element = boundElement(window);
    if (!element) throw NativeSpaceFailure(Case::identityChanged);
    const auto settable = [&](const char* attribute, const char* failure) {
        const auto answer = platform::Accessibility::isAttributeSettable(*element, attribute);
        if (answer.status != platform::AXError::success) throw NativeSpaceFailure::ax(failure, answer.status);
        const auto* value = std::get_if<bool>(&answer.value);
        return value && *value;
    };
    const bool position = settable("AXPosition", "AXPositionSettable");
    const bool size = settable("AXSize", "AXSizeSettable");
    return NativeFrameCapabilities{position, size};
}

Rect NativeSpaceAdapter::frameReadbackCG(const Window& window) const {
    const auto rows = windowList(platform::WindowServer::kListAll);
    const auto listed = rowsOfWindow(rows, window.id);
    if (listed.size() != 1) throw NativeSpaceFailure(Case::identityChanged);
    const auto& row = *listed.front();
    const auto bounds = platform::WindowInfo::bounds(row);
    const bool same = platform::WindowInfo::ownerPid(row) == window.pid && platform::WindowInfo::layer(row) == 0 &&
                      VTNativeSpaceBridge::processEpoch(window.pid) == window.processEpoch && bounds;
    if (!same) throw NativeSpaceFailure(Case::identityChanged);
    const Rect read{bounds->x, bounds->y, bounds->width, bounds->height};
    const FrameBox box = FrameBox::from(read);
    if (!box.finite() || read.width <= 0 || read.height <= 0) throw NativeSpaceFailure(Case::identityChanged);
    return read;
}

NativeWindowPresentation NativeSpaceAdapter::presentationRead(const Window& window) const {
    const auto fail = [] { throw NativeSpaceFailure(Case::identityChanged); };
    if (VTNativeSpaceBridge::processEpoch(window.pid) != window.processEpoch) fail();
    const auto rows = copyWindowList(platform::WindowServer::kListAll);
    if (!rows || rows->size() > kMaximumListRows) fail();
    const auto listed = rowsOfWindow(*rows, window.id);
    if (listed.size() != 1 || platform::WindowInfo::ownerPid(*listed.front()) != window.pid) fail();
    const auto membership = VTNativeSpaceBridge::membership(window.id);
    if (!membership || membership->size() != 1) fail();
    const auto spaces = rawSpaces();
    const auto space = std::find_if(spaces.begin(), spaces.end(), [&](const Space& s) { return s.id == membership->front(); });
    if (space == spaces.end()) fail();
    const uint64_t current = VTNativeSpaceBridge::currentSpace(space->display);
    const bool currentListed = std::any_of(spaces.begin(), spaces.end(), [&](const Space& s) {
        return s.id == current && s.display == space->display;
    });
    if (!currentListed) fail();
    if (VTNativeSpaceBridge::processEpoch(window.pid) != window.processEpoch) fail();
    return NativeWindowPresentation{*space, current};
}

NativeWindowPresentation NativeSpaceAdapter::windowPresentation(const Window& window) const {
    const auto first = presentationRead(window);
    const auto second = presentationRead(window);
    if (first != second) throw NativeSpaceFailure(Case::identityChanged);
    return first;
}

QCoro::Task<void> NativeSpaceAdapter::setFrame(Window window, Rect target, uint64_t space,
                                               std::optional<FrameBox> expectedInitial, std::function<bool()> valid,
                                               platform::CancellationToken cancellation) {
    requireEffects();
    verify(window);
    const auto* element = boundElement(window);
    if (!valid() || !hasNormalMembership(window, space) || !element) throw NativeSpaceFailure(Case::cancelled);
    const platform::AXUIElement bound = *element;
    const auto capabilities = frameCapabilities(window);
    const auto spaces = rawSpaces();
    const auto onSpace = std::find_if(spaces.begin(), spaces.end(), [&](const Space& s) { return s.id == space && s.ordinary; });
    if (onSpace == spaces.end()) throw NativeSpaceFailure(Case::unsupported);
    const uint32_t display = onSpace->display;
    const auto mode = platform::DisplayServices::currentMode(display);
    if (!mode) throw NativeSpaceFailure(Case::unsupported);
    const uint64_t current = VTNativeSpaceBridge::currentSpace(display);
    const FrameBox bounds = displayBox(display);
    const FrameBox initial = expectedInitial ? *expectedInitial : FrameBox::from(frame(window));

    NativeFrameWriteSequence::Steps steps;
    steps.read = [this, window] {
        verify(window);
        return frame(window);
    };
    steps.proveDispatch = [=, this](const Rect& expected) {
        const NativeWindowDispatchProof proof{window, space, spaces, current, bounds, mode->modeID, FrameBox::from(expected)};
        proof.validate(windowDispatchObservation(window, display));
    };
    steps.writeSize = [bound](const platform::Size& size) {
        const int32_t status = platform::Accessibility::setAttributeValue(bound, "AXSize", size);
        if (status != platform::AXError::success) throw NativeSpaceFailure::ax("AXSize", status);
    };
    steps.writePosition = [bound](const platform::Point& point) {
        const int32_t status = platform::Accessibility::setAttributeValue(bound, "AXPosition", point);
        if (status != platform::AXError::success) throw NativeSpaceFailure::ax("AXPosition", status);
    };
    steps.valid = [valid, window, space] {
        return valid() && VTNativeSpaceBridge::membership(window.id) == std::vector<uint64_t>{space};
    };
    steps.pause = [cancellation] { return pauseChecked(std::chrono::milliseconds(50), cancellation); };
    steps.drain = [cancellation] { return pauseChecked(std::chrono::milliseconds(1), cancellation); };
    steps.cancellation = cancellation;
    auto sequence = NativeFrameWriteSequence::apply(target, capabilities, initial, std::move(steps));
    co_await sequence;
}

}  // namespace vantoro
