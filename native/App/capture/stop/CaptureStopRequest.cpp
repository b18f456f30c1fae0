#include "native/App/capture/stop/CaptureStopRequest.h"

namespace vantoro {

CaptureStopRequest CaptureStopRequest::merged(const CaptureStopRequest& other) const {
    const bool virtualKept = keepVirtual && other.keepVirtual;
    return {virtualKept, virtualKept && keepSession && other.keepSession, keepLocalAudioMuted && other.keepLocalAudioMuted};
}

}  // namespace vantoro
