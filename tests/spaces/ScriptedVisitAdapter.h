#pragma once

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "native/SpacesRuntime/visits/DesktopVisitAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/tasks/Clock.h"

namespace vantoro::testing {

// A desktop in memory behind the visit adapter protocol: one Space list, one
// membership, a current Space per display, display bounds and window frames.
// A selection behaves like the real press: nothing happens when the target is
// current, otherwise the hook runs with the current Space, the press is
// logged and the display lands on `pressLandsOn` (else the target).
class ScriptedVisitAdapter final : public DesktopVisitAdapter {
public:
    Snapshot desktop;
    std::map<uint32_t, uint64_t> currents;
    std::map<uint32_t, Rect> displayBounds;
    std::map<Window, Rect> frames;
    // Windows whose app refuses some frame writes; the rest allow both.
    std::map<Window, NativeFrameCapabilities> capabilities;
    std::optional<uint64_t> pressLandsOn;
    // Runs after the press lands, before the selection returns (may change the
    // desktop or throw).
    std::function<void()> afterPress;
    // Each runs once: right after the next snapshot was taken, or right after
    // the next current Space was read.
    std::function<void()> afterSnapshot;
    std::function<void()> afterCurrent;
    std::vector<uint64_t> presses;
    int snapshots = 0;
    int selectionSnapshots = 0;

    Snapshot snapshot() override {
        ++snapshots;
        Snapshot taken = desktop;
        if (afterSnapshot) std::exchange(afterSnapshot, {})();
        return taken;
    }
    Snapshot selectionSnapshot() override {
        ++selectionSnapshots;
        return desktop;
    }
    uint64_t current(uint32_t display) override {
        const uint64_t read = currents[display];
        if (afterCurrent) std::exchange(afterCurrent, {})();
        return read;
    }
    Rect bounds(uint32_t display) override { return displayBounds[display]; }
    Rect frame(const Window& window) override {
        const auto found = frames.find(window);
        if (found == frames.end()) throw NativeSpaceFailure(NativeSpaceFailure::Case::identityChanged);
        return found->second;
    }
    NativeFrameCapabilities frameCapabilities(const Window& window) override {
        const auto found = capabilities.find(window);
        return found == capabilities.end() ? NativeFrameCapabilities{true, true} : found->second;
    }
    QCoro::Task<void> setFrame(Window window, Rect target, uint64_t, std::optional<FrameBox>, std::function<bool()>,
                               platform::CancellationToken) override {
        frames[window] = target;
        co_return;
    }
    QCoro::Task<void> pause(platform::CancellationToken cancellation) override {
        auto pause = platform::Clock::current().pause(std::chrono::milliseconds(100), cancellation);
        co_await pause;
    }
    QCoro::Task<void> select(uint64_t target, uint32_t display, std::function<bool()>, std::function<void(uint64_t)> beforePress,
                             platform::CancellationToken) override {
        if (currents[display] == target) co_return;
        beforePress(currents[display]);
        presses.push_back(target);
        currents[display] = pressLandsOn.value_or(target);
        if (afterPress) afterPress();
    }
};

}  // namespace vantoro::testing
