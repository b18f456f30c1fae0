// The stream's binding to the capture generation, and the drain that proves a
// stream the system has already ended left nothing behind on the sample queues.
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stream/CaptureTerminalDrain.h"
#include "native/App/pairing/MacError.h"

namespace vantoro {

std::optional<CaptureController::Binding> CaptureController::streamBinding(const Stream& stream) const {
    return streamSlot_.binding(stream);
}

bool CaptureController::terminalStreamProven(const Binding& binding) const { return streamSlot_.proven(binding); }

void CaptureController::clearStreamBinding(const Stream& stream) { streamSlot_.clearBinding(stream); }

bool CaptureController::acceptsStreamOutput(const Stream& stream) const { return streamSlot_.acceptsOutput(stream); }

void CaptureController::noteStartCompleted(const Stream& stream, const std::optional<platform::CaptureStreamError>& error) {
    const bool ended = error && error->domain == platform::CaptureStreamError::streamDomain &&
                       (error->code == platform::CaptureStreamError::systemStopped ||
                        error->code == platform::CaptureStreamError::failedToStart);
    streamSlot_.noteStartCompleted(stream, ended);
}

std::optional<int64_t> CaptureController::terminalDrainGeneration() const { return streamSlot_.drainGeneration(); }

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
