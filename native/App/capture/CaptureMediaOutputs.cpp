#include "native/App/capture/CaptureMediaOutputs.h"

#include "native/App/capture/CaptureController.h"
#include "native/App/transport/Transport.h"
#include "native/App/transport/TransportRecord.h"

namespace vantoro::CaptureMediaOutputs {

void connect(CaptureController& capture, Transport& transport) {
    capture.encoder().setOutput([&capture, &transport](std::vector<uint8_t> accessUnit, int64_t microseconds) {
        capture.pipelineEvidence().note(CapturePipelineEvidence::Event::encoded);
        transport.frame(std::move(accessUnit), TransportRecord::video, microseconds);
    });
    capture.audio().setOutput(
        [&transport](std::vector<uint8_t> packet) { transport.frame(std::move(packet), TransportRecord::audio, 0); });
    capture.callbacks.canEncodeVideo = [&transport](int64_t pending) { return transport.readyForVideo(pending); };
}

}  // namespace vantoro::CaptureMediaOutputs
