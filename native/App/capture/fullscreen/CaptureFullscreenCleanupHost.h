#pragma once

#include <cstdint>
#include <memory>

#include <QCoro/QCoroTask>

#include "native/App/capture/stop/CaptureCleanupStage.h"

namespace vantoro {

class NativeFullscreenTeardownJournal;
class VTDesktopAdapter;
class WindowLayoutController;

// What the fullscreen path of a cleanup run reaches of the capture it cleans
// up, beyond the capture's fullscreen source that it is handed. Main thread only.
class CaptureFullscreenCleanupHost {
public:
    virtual ~CaptureFullscreenCleanupHost() = default;

    // The capture's generation now: the path holds only while it is the stop's.
    virtual int64_t cleanupGeneration() const = 0;
    // The private display's adapter the capture holds (empty once released).
    virtual const std::shared_ptr<VTDesktopAdapter>& cleanupAdapter() const = 0;
    // The verified teardown gave the private display back: the capture forgets its adapter.
    virtual void forgetCleanupAdapter() = 0;
    // The capture's window layout: its interaction count and the gesture windows.
    virtual WindowLayoutController& cleanupWindows() = 0;
    // The run reached `stage`.
    virtual void enterCleanupStage(CaptureCleanupStage stage) = 0;
    // One row of the capture's numeric trail for event `event` of this path.
    virtual void noteCleanupEvent(int64_t arg0, int64_t event) = 0;
    // Brings `pid` back in front when this application or a compatibility
    // app took the foreground; true when it asked for that.
    virtual bool reclaimCleanupForeground(int32_t pid) = 0;
    // The source's pending return, carried out under `teardown`'s lock.
    virtual QCoro::Task<void> returnSourceDuringTeardown(int64_t generation, const NativeFullscreenTeardownJournal* teardown) = 0;
};

}  // namespace vantoro
