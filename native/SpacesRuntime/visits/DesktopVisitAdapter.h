#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/NativeFrameCapabilities.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// What the journaled desktop navigation and its frame restores need of the
// desktop: readings, the frame write, a pause and the press that selects an
// existing desktop. NativeDesktopVisitAdapter is the real one; tests supply
// their own.
class DesktopVisitAdapter {
public:
    virtual ~DesktopVisitAdapter() = default;

    // A complete reading of the desktop.
    virtual Snapshot snapshot() = 0;
    // The lighter reading used around selections that need no window bindings.
    virtual Snapshot selectionSnapshot() = 0;
    // The display's current Space; 0 when unknown.
    virtual uint64_t current(uint32_t display) = 0;
    virtual Rect bounds(uint32_t display) = 0;
    virtual Rect frame(const Window& window) = 0;
    // Which parts of the window's frame its app lets be written.
    virtual NativeFrameCapabilities frameCapabilities(const Window& window) = 0;
    // Writes the window's frame on `space` only while it still has
    // `expectedInitial` and `valid()` holds; NativeSpaceFailure::
    // frameInitialChanged or frameDispatchChanged otherwise.
    virtual QCoro::Task<void> setFrame(Window window, Rect target, uint64_t space, std::optional<FrameBox> expectedInitial,
                                       std::function<bool()> valid, platform::CancellationToken cancellation) = 0;
    // 100 ms; NativeSpaceFailure::cancelled when cancelled.
    virtual QCoro::Task<void> pause(platform::CancellationToken cancellation) = 0;
    // Makes the existing Space `target` current on `display` with one press.
    // `beforePress` gets the Space current just before and runs right before
    // the press (the visit journal writes its "unknown" record there); once it
    // ran, a failure leaves the selection's effect unknown.
    virtual QCoro::Task<void> select(uint64_t target, uint32_t display, std::function<bool()> valid,
                                     std::function<void(uint64_t)> beforePress, platform::CancellationToken cancellation) = 0;
};

}  // namespace vantoro
