#pragma once

#include <cstdint>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stream/CaptureStream.h"
#include "native/App/capture/stream/CaptureStreamSlot.h"

namespace vantoro::testing {

// The idle-sleep assertion held by the stream the next stop of `capture`
// must stop (0: none), read from that stream's owner as the stop reads it.
inline uint32_t streamSleepAssertion(CaptureController& capture) {
    const auto owner = capture.streamSlotForTesting().awaitingStop();
    return owner ? owner->sleepAssertion().id() : 0;
}

}  // namespace vantoro::testing
