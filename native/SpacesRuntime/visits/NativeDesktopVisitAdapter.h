#pragma once

#include "native/SpacesRuntime/visits/DesktopVisitAdapter.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"

namespace vantoro {

// The desktop-visit adapter over a NativeSpaceAdapter, which must outlive it:
// readings and frame writes go to the wrapped adapter and a selection presses
// the existing desktop through its Mission Control selection.
class NativeDesktopVisitAdapter final : public DesktopVisitAdapter {
public:
    static constexpr std::chrono::milliseconds kPause{100};

    explicit NativeDesktopVisitAdapter(NativeSpaceAdapter& native) : native_(native) {}

    Snapshot snapshot() override;
    // A two-pass raw observation as a snapshot (windows on no Space left out):
    // no accessibility bindings are made or replaced.
    Snapshot selectionSnapshot() override;
    uint64_t current(uint32_t display) override;
    Rect bounds(uint32_t display) override;
    Rect frame(const Window& window) override;
    NativeFrameCapabilities frameCapabilities(const Window& window) override;
    QCoro::Task<void> setFrame(Window window, Rect target, uint64_t space, std::optional<FrameBox> expectedInitial,
                               std::function<bool()> valid, platform::CancellationToken cancellation) override;
    QCoro::Task<void> pause(platform::CancellationToken cancellation) override;
    QCoro::Task<void> select(uint64_t target, uint32_t display, std::function<bool()> valid,
                             std::function<void(uint64_t)> beforePress, platform::CancellationToken cancellation) override;

    NativeSpaceAdapter& native() const { return native_; }

private:
    NativeSpaceAdapter& native_;
};

}  // namespace vantoro
