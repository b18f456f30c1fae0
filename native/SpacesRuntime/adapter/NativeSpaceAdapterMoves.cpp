#include <algorithm>

#include "native/SpacesRuntime/adapter/LocalRecoveryMoveProof.h"
#include "native/SpacesRuntime/adapter/LocalRecoveryOwnerProof.h"
#include "native/SpacesRuntime/adapter/AdapterReadValues.h"
#include "native/SpacesRuntime/adapter/AdapterValidity.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/adapter/NativeWindowDispatchProof.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/types/AXError.h"
#include "platform/mac/Accessibility.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;
using AdapterReadValues::textOf;
using platform::AXValue;

constexpr auto kDispatchPause = std::chrono::milliseconds(1);

const bool* booleanOf(const AXValue& value) { return std::get_if<bool>(&value); }

// The bridge reports "attempted" and "clean" as the numbers 1 and 0; a
// missing or other value counts as not set.
int64_t flag(const VTMoveResult& result, const std::string& key) {
    const auto found = result.find(key);
    return found != result.end() && found->second == 1 ? 1 : 0;
}

NativeSpaceAdapter::MoveResult moveResultFrom(const VTMoveResult& result) {
    NativeSpaceAdapter::MoveResult built{{"attempted", flag(result, "attempted")}, {"clean", flag(result, "clean")}};
    for (const char* key : {"tagError", "moveError"}) {
        const auto found = result.find(key);
        built[key] = found == result.end() ? -1 : found->second;
    }
    for (const char* key : {"tagObserved", "cleanupObserved", "token", "bridgeVersion"}) {
        const auto found = result.find(key);
        if (found != result.end()) built[key] = found->second;
    }
    return built;
}

const Space* findSpace(const std::vector<Space>& spaces, uint64_t id) {
    const auto found = std::find_if(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == id; });
    return found == spaces.end() ? nullptr : &*found;
}

}  // namespace

QCoro::Task<void> NativeSpaceAdapter::pauseChecked(std::chrono::milliseconds duration,
                                                   platform::CancellationToken cancellation) {
    try {
        auto pause = platform::Clock::current().pause(duration, cancellation);
        co_await pause;
    } catch (const platform::CancellationError&) {
        throw NativeSpaceFailure(Case::cancelled);
    }
}

const platform::AXUIElement* NativeSpaceAdapter::boundElement(const Window& window) const {
    const auto found = bindings_.find(window);
    return found == bindings_.end() ? nullptr : &found->second;
}

void NativeSpaceAdapter::verify(const Window& window) const {
    const auto stage = [&](int64_t number) { throw NativeSpaceFailure::windowIdentity(number, window.id, window.pid); };
    if (!platform::RunningApplication::withPid(window.pid)) stage(1);
    const uint64_t epoch = VTNativeSpaceBridge::processEpoch(window.pid);
    if (epoch == 0) throw NativeSpaceFailure(Case::identityChanged);
    if (epoch != window.processEpoch) stage(2);
    const auto* element = boundElement(window);
    if (!element) stage(3);
    if (VTNativeSpaceBridge::windowIdentifier(*element) != window.id) stage(4);
    const auto role = attribute(*element, "AXRole");
    if (!textOf(role) || *textOf(role) != "AXWindow") stage(5);
    const auto subrole = attribute(*element, "AXSubrole");
    if (!textOf(subrole) || *textOf(subrole) != "AXStandardWindow") stage(6);
    const auto minimized = attribute(*element, "AXMinimized");
    if (!booleanOf(minimized) || *booleanOf(minimized)) stage(7);
    const auto fullscreen = platform::Accessibility::copyAttributeValue(*element, "AXFullScreen");
    if (fullscreen.status == platform::AXError::attributeUnsupported) return;
    if (fullscreen.status != platform::AXError::success || !booleanOf(fullscreen.value) || *booleanOf(fullscreen.value)) {
        stage(8);
    }
}

FrameBox NativeSpaceAdapter::verifiedFrame(const Window& window, const std::optional<FrameBox>& expected) const {
    verify(window);
    const Rect read = frame(window);
    const FrameBox observed{read.x, read.y, read.width, read.height};
    if (!observed.finite() || (expected && observed != *expected)) {
        throw NativeSpaceFailure::windowIdentity(14, window.id, window.pid);
    }
    return observed;
}

NativeWindowDispatchObservation NativeSpaceAdapter::windowDispatchObservation(const Window& window, uint32_t display) const {
    NativeWindowDispatchObservation observation;
    const uint64_t before = VTNativeSpaceBridge::processEpoch(window.pid);
    const auto rows = windowList(platform::WindowServer::kListAll);
    const auto listed = rowsOfWindow(rows, window.id);
    const nlohmann::json* row = listed.size() == 1 ? listed.front() : nullptr;
    const auto pid = row ? platform::WindowInfo::ownerPid(*row) : std::nullopt;
    const uint64_t after = VTNativeSpaceBridge::processEpoch(window.pid);
    if (row && after == before && pid && platform::WindowInfo::layer(*row) == 0) {
        observation.owner = Window{window.id, *pid, before};
    }
    if (const auto bounds = row ? platform::WindowInfo::bounds(*row) : std::nullopt) {
        observation.frame = FrameBox::from(Rect{bounds->x, bounds->y, bounds->width, bounds->height});
    }
    observation.membership = VTNativeSpaceBridge::membership(window.id);
    observation.spaces = rawSpaces();
    observation.current = VTNativeSpaceBridge::currentSpace(display);
    observation.bounds = displayBox(display);
    if (const auto mode = platform::DisplayServices::currentMode(display)) observation.mode = mode->modeID;
    return observation;
}

FrameBox NativeSpaceAdapter::displayBox(uint32_t display) {
    const auto bounds = platform::DisplayServices::bounds(display).value_or(platform::DisplayRect{});
    return FrameBox::from(Rect{bounds.x, bounds.y, bounds.width, bounds.height});
}

QCoro::Task<void> NativeSpaceAdapter::move(Window window, uint64_t from, uint64_t to, int32_t token,
                                           std::optional<FrameBox> expectedFrame, std::function<bool()> valid,
                                           MoveHooks hooks, platform::CancellationToken cancellation) {
    requireEffects();
    lastMoveResult_.reset();
    const auto spaces = rawSpaces();
    const Space* source = findSpace(spaces, from);
    const Space* target = findSpace(spaces, to);
    if (!source || !source->ordinary || !target || !target->ordinary || target->display != source->display) {
        throw NativeSpaceFailure(Case::identityChanged);
    }
    const uint32_t display = source->display;
    const uint64_t current = VTNativeSpaceBridge::currentSpace(display);
    const FrameBox bounds = displayBox(display);
    const auto mode = platform::DisplayServices::currentMode(display);
    if (!mode) throw NativeSpaceFailure(Case::unsupported);
    AdapterValidity::require(valid, cancellation);
    const FrameBox observedFrame = verifiedFrame(window, expectedFrame);

    auto firstPause = pauseChecked(kDispatchPause, cancellation);
    co_await firstPause;
    AdapterValidity::require(valid, cancellation);
    const NativeWindowDispatchProof proof{window, from, spaces, current, bounds, mode->modeID, observedFrame};
    proof.validate(windowDispatchObservation(window, display));
    AdapterValidity::require(valid, {});
    if (hooks.beforeDispatch) hooks.beforeDispatch();

    auto secondPause = pauseChecked(kDispatchPause, cancellation);
    co_await secondPause;
    AdapterValidity::require(valid, cancellation);
    proof.validate(windowDispatchObservation(window, display));
    AdapterValidity::require(valid, {});
    dispatchMove(window, from, to, token, valid, hooks.afterDispatch);
}

void NativeSpaceAdapter::dispatchMove(const Window& window, uint64_t from, uint64_t to, int32_t token,
                                      const std::function<bool()>& valid,
                                      const std::function<void(const MoveResult&)>& afterDispatch) {
    const auto result = VTNativeSpaceBridge::move(window.id, from, to, token, [&valid] { return valid(); });
    lastMoveResult_ = moveResultFrom(result);
    if (afterDispatch) afterDispatch(*lastMoveResult_);
    if (lastMoveResult_->at("clean") != 1 || lastMoveResult_->at("attempted") != 1) {
        throw NativeSpaceFailure(Case::unknown);
    }
}

QCoro::Task<void> NativeSpaceAdapter::moveRawForLocalRecovery(FreshLocalRestoreMove move,
                                                              LocalRecoverySpaceBinding reviewedSpaces,
                                                              RawSpaceObservation expected, int32_t token,
                                                              std::function<bool()> valid, MoveHooks hooks) {
    requireEffects();
    if (!valid()) throw NativeSpaceFailure(Case::cancelled);
    LocalRecoveryMoveProof::admit(move, expected, reviewedSpaces);
    const auto fresh = rawObservation({});
    LocalRecoveryMoveProof::admit(move, fresh, reviewedSpaces);
    auto pause = pauseChecked(kDispatchPause, {});
    co_await pause;
    if (fresh != expected || !valid()) throw NativeSpaceFailure(Case::identityChanged);
    const std::function<bool()> guard = [this, move, reviewedSpaces, valid] {
        if (!valid() || !localRecoveryOwnerMatches(move.window)) return false;
        try {
            if (!reviewedSpaces.matches(move, rawSpaces())) return false;
        } catch (const std::exception&) {
            return false;
        }
        return valid() && localRecoveryOwnerMatches(move.window);
    };
    // Before the arming record the window or its Spaces changed; after it, the move yields.
    if (!guard()) throw NativeSpaceFailure(Case::identityChanged);
    if (hooks.beforeDispatch) hooks.beforeDispatch();
    if (!guard()) throw NativeSpaceFailure(Case::cancelled);
    dispatchMove(move.window, move.from, move.to, token, guard, hooks.afterDispatch);
}

bool NativeSpaceAdapter::localRecoveryOwnerMatches(const Window& window) const {
    const auto epoch = [&]() -> std::optional<uint64_t> {
        const uint64_t read = VTNativeSpaceBridge::processEpoch(window.pid);
        return read == 0 ? std::nullopt : std::optional(read);
    };
    const auto before = epoch();
    nlohmann::json rows;
    try {
        rows = windowList(platform::WindowServer::kListAll);
    } catch (const NativeSpaceFailure&) {
        return false;
    }
    const auto after = epoch();
    return LocalRecoveryOwnerProof::matches(window, rows, before, after);
}

void NativeSpaceAdapter::cleanLease(const CompatLease& lease, bool localAuthorized) const {
    requireEffects();
    if (!localAuthorized || !VTNativeSpaceBridge::clearCompatibility(lease.space, lease.token)) {
        throw NativeSpaceFailure(Case::unknown);
    }
}

bool NativeSpaceAdapter::hasNormalMembership(const Window& window, uint64_t space) const {
    const auto* element = boundElement(window);
    if (!element) return false;
    const auto membership = VTNativeSpaceBridge::membership(window.id);
    if (!membership || *membership != std::vector<uint64_t>{space}) return false;
    const auto fullscreen = platform::Accessibility::copyAttributeValue(*element, "AXFullScreen");
    return fullscreen.status == platform::AXError::success && booleanOf(fullscreen.value) && !*booleanOf(fullscreen.value);
}

platform::AXUIElement NativeSpaceAdapter::exact(const std::vector<platform::AXUIElement>& elements,
                                                const std::string& identifier) {
    const auto found = withIdentifier(elements, identifier);
    if (found.size() != 1) throw NativeSpaceFailure(Case::ambiguous);
    return found.front();
}

}  // namespace vantoro
