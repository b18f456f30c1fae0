#pragma once

#include <vector>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenNavigationToken.h"
#include "native/SpacesRuntime/ledger/FullscreenNavigationRecord.h"

namespace vantoro {

// The rules of a fullscreen source's return at capture stop.
class FullscreenStopPlan final {
public:
    FullscreenStopPlan() = delete;

    // Whether the pending return of `token` may be dropped with no desktop
    // effect: no return was journaled (`returned` empty), no navigation record
    // is "unknown", and a confirmed navigation record carries the token's id,
    // window, Space and displays. Any doubt answers false, which keeps the return.
    static bool canDiscard(const NativeFullscreenNavigationToken& token, const std::vector<FullscreenNavigationRecord>& records,
                           const std::vector<FullscreenNavigationRecord>& returned);
};

}  // namespace vantoro
