// The adapter's one road to the Dock's Mission Control overview: which
// process is the Dock, the overview's root element, and opening and closing
// the overview by launching the Mission Control app without activating it.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "native/SpacesRuntime/adapter/AdapterValidity.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/Accessibility.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/Workspace.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;
namespace AXError = platform::AXError;

constexpr const char* kMissionControlPath = "/System/Applications/Mission Control.app";
constexpr double kDockMessagingTimeout = 0.15;
constexpr std::chrono::milliseconds kProbePause{100};
// Probes after an open was dispatched before the overview counts as not shown.
constexpr int kMaxProbes = 20;

// The toggle: the system shows a hidden overview and hides a shown one.
QCoro::Task<void> launchMissionControl() {
    auto open = platform::Workspace::openApplication(kMissionControlPath, platform::OpenConfiguration{false});
    co_await open;
}

}  // namespace

int32_t NativeSpaceAdapter::verifiedDockPID(const VTDockIdentity& dock) {
    const int64_t pid = dock.pid;
    if (pid < 1 || pid > std::numeric_limits<int32_t>::max() || dock.epoch == 0 ||
        VTNativeSpaceBridge::processEpoch(static_cast<int32_t>(pid)) != dock.epoch) {
        throw NativeSpaceFailure::missionControlPreparation(1, -1);
    }
    return static_cast<int32_t>(pid);
}

std::vector<platform::AXUIElement> NativeSpaceAdapter::children(const platform::AXUIElement& element) {
    auto answer = platform::Accessibility::copyAttributeValue(element, "AXChildren");
    if (answer.status != AXError::success) throw NativeSpaceFailure::ax("AXChildren", answer.status);
    if (auto* list = std::get_if<std::vector<platform::AXUIElement>>(&answer.value)) return std::move(*list);
    return {};
}

std::optional<std::string> NativeSpaceAdapter::identifier(const platform::AXUIElement& element) {
    auto answer = platform::Accessibility::copyAttributeValue(element, "AXIdentifier");
    if (answer.status == AXError::noValue || answer.status == AXError::attributeUnsupported) return std::nullopt;
    if (answer.status != AXError::success) throw NativeSpaceFailure::ax("AXIdentifier", answer.status);
    auto* text = std::get_if<std::string>(&answer.value);
    if (!text) throw NativeSpaceFailure(Case::unsupported);
    return std::move(*text);
}

std::optional<uint32_t> NativeSpaceAdapter::wholeDisplayID(double value) {
    if (!std::isfinite(value) || value < 0 || std::trunc(value) != value ||
        value > static_cast<double>(std::numeric_limits<uint32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::vector<platform::AXUIElement> NativeSpaceAdapter::withIdentifier(const std::vector<platform::AXUIElement>& elements,
                                                                      const std::string& wanted) {
    std::vector<platform::AXUIElement> found;
    for (const auto& element : elements) {
        if (identifier(element) == wanted) found.push_back(element);
    }
    return found;
}

std::optional<platform::AXUIElement> NativeSpaceAdapter::missionControl() {
    const auto docks = VTNativeSpaceBridge::dockIdentities().value_or(std::vector<VTDockIdentity>{});
    if (docks.size() != 1) throw NativeSpaceFailure::missionControlPreparation(1, static_cast<int32_t>(docks.size()));
    const int32_t pid = verifiedDockPID(docks.front());
    const auto application = platform::Accessibility::createApplication(pid);
    platform::Accessibility::setMessagingTimeout(application, kDockMessagingTimeout);
    const auto roots = withIdentifier(children(application), "mc");
    if (roots.size() > 1) throw NativeSpaceFailure(Case::ambiguous);
    if (roots.empty()) return std::nullopt;
    return roots.front();
}

QCoro::Task<bool> NativeSpaceAdapter::openMissionControl(std::function<bool()> valid, std::function<void()> onDispatch,
                                                         platform::CancellationToken cancellation) const {
    requireEffects();
    if (!valid()) throw NativeSpaceFailure(Case::cancelled);
    const bool wasAbsent = !missionControl();
    if (!wasAbsent) {
        // Shown already: never toggle it closed. Only a vanishing overview is waited for.
        AdapterValidity::require(valid, cancellation);
        if (missionControl()) co_return false;
    } else {
        // Not ours to open any more: leave quietly, nothing dispatched.
        if (!AdapterValidity::proceeds(valid, cancellation)) co_return false;
        if (missionControl()) co_return false;
        if (onDispatch) onDispatch();
        auto open = launchMissionControl();
        co_await open;
        AdapterValidity::require(valid, cancellation);
        if (missionControl()) co_return wasAbsent;
    }
    for (int probes = 0;;) {
        // A cancelled pause passes its own error on.
        auto pause = platform::Clock::current().pause(kProbePause, cancellation);
        co_await pause;
        if (++probes == kMaxProbes) throw NativeSpaceFailure::missionControlPreparation(2, 0);
        AdapterValidity::require(valid, cancellation);
        if (missionControl()) co_return wasAbsent;
    }
}

QCoro::Task<void> NativeSpaceAdapter::closeMissionControlIfOwned(std::function<bool()> valid) const {
    if (!valid()) co_return;
    if (!missionControl()) co_return;
    auto close = launchMissionControl();
    co_await close;
}

NativeSpaceFailure NativeSpaceAdapter::preparationFailure(int64_t stage, const NativeSpaceFailure& failure) {
    switch (failure.value()) {
        case Case::ax: return NativeSpaceFailure::missionControlPreparation(stage, failure.payload().code);
        case Case::ambiguous: return NativeSpaceFailure::missionControlPreparation(stage, -2);
        case Case::unsupported: return NativeSpaceFailure::missionControlPreparation(stage, -1);
        default: return failure;
    }
}

}  // namespace vantoro
