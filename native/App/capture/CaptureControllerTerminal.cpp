// The drain that proves a stream the system has already ended left nothing
// behind on the sample queues, and the two stop blocks it runs there.
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stream/CaptureTerminalDrain.h"
#include "native/App/pairing/MacError.h"

namespace vantoro {

void CaptureController::stopVideoOutput() {
    encoder_.stop();
    path_.stopOutput();
}

void CaptureController::stopAudioOutput() { audio_.clearPending(); }

QCoro::Task<void> CaptureController::drainTerminalStream(Binding binding, int64_t stopGeneration,
                                                         platform::CancellationToken token) {
    if (!streamSlot_.beginDrain(binding, stopGeneration)) throw MacError::message(identityUnverifiedText);
    const auto valid = [this, binding, stopGeneration] { return streamSlot_.drainValid(binding, stopGeneration); };
    std::weak_ptr<CaptureController*> alive = alive_;
    const bool drained = co_await CaptureTerminalDrain::wait(
        videoQueue_, audioQueue_, valid, [this] { stopVideoOutput(); }, [this] { stopAudioOutput(); });
    if (!alive.lock()) co_return;
    if (!drained || generation_ != stopGeneration || !valid() || token.isCancelled())
        throw MacError::message(drainUnverifiedText);
}

}  // namespace vantoro
