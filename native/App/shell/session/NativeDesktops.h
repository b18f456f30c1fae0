#pragma once

#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "native/App/capture/start/NativeCreateReview.h"

namespace vantoro::shell {

// The capture controller's native desktop operations as the window's
// "Native desktops" card uses them. Main thread only.
class NativeDesktops {
public:
    using StillValid = std::function<bool()>;
    enum class Recovery { currentSessionOnly, includingEarlierRuns };

    virtual ~NativeDesktops() = default;

    // Puts back the windows the system moved between desktops: the current
    // session's, else (with includingEarlierRuns) every earlier run's that
    // still holds recoverable moves. Throws with the reason it refused.
    virtual QCoro::Task<void> restoreNativeDesktops(Recovery recovery, StillValid stillValid) = 0;
    // The one eligible pending desktop creation and what giving it up keeps; writes nothing.
    virtual QCoro::Task<NativeCreateReview::Preview> previewNativeCreateReview(StillValid stillValid) = 0;
    // Gives up the previewed creation.
    virtual QCoro::Task<void> acknowledgeNativeCreateReview(NativeCreateReview::Preview preview, StillValid stillValid) = 0;
    // The last outcome of these operations, for the card's feedback line.
    virtual std::string nativeSpacesStatus() const = 0;
};

}  // namespace vantoro::shell
