// The stream's binding to the capture generation, and the drain that proves a
// stream the system has already ended left nothing behind on the sample queues.
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/CaptureTerminalDrain.h"
#include "native/App/pairing/MacError.h"

namespace vantoro {

std::optional<CaptureController::Binding> CaptureController::streamBinding(const Stream& stream) const {
    std::lock_guard guard(streamLock_);
    if (!terminalStreamState_.isCurrent(&stream)) return std::nullopt;
    return terminalStreamState_.current;
}

bool CaptureController::terminalStreamProven(const Binding& binding) const {
    std::lock_guard guard(streamLock_);
    return terminalStreamState_.proven(binding);
}

void CaptureController::clearStreamBinding(const Stream& stream) {
    std::lock_guard guard(streamLock_);
    terminalStreamState_.clear(&stream);
    terminalDrainGeneration_.reset();
}

bool CaptureController::acceptsStreamOutput(const Stream& stream) const {
    std::lock_guard guard(streamLock_);
    return currentStream_.get() == &stream && !terminalStreamState_.isTerminal(&stream);
}

void CaptureController::noteStartCompleted(const Stream& stream, const std::optional<platform::CaptureStreamError>& error) {
    const bool ended = error && error->domain == platform::CaptureStreamError::streamDomain &&
                       (error->code == platform::CaptureStreamError::systemStopped ||
                        error->code == platform::CaptureStreamError::failedToStart);
    std::lock_guard guard(streamLock_);
    if (!terminalStreamState_.isCurrent(&stream)) return;
    terminalStreamState_.noteStartCompleted(*terminalStreamState_.current, ended);
}

CaptureController::TerminalState CaptureController::terminalState() const {
    std::lock_guard guard(streamLock_);
    return terminalStreamState_;
}

std::optional<int64_t> CaptureController::terminalDrainGeneration() const {
    std::lock_guard guard(streamLock_);
    return terminalDrainGeneration_;
}

void CaptureController::stopVideoOutput() {
    encoder_.stop();
    path_.frameGate.nextSlot.reset();
    path_.latestFrame = {};
}

void CaptureController::stopAudioOutput() { audio_.clearPending(); }

QCoro::Task<void> CaptureController::drainTerminalStream(Binding binding, int64_t stopGeneration,
                                                         platform::CancellationToken token) {
    {
        std::lock_guard guard(streamLock_);
        terminalDrainGeneration_ = stopGeneration;
        if (!terminalStreamState_.proven(binding)) throw MacError::message(identityUnverifiedText);
    }
    const auto valid = [this, binding, stopGeneration] {
        std::lock_guard guard(streamLock_);
        return !currentStream_ && terminalDrainGeneration_ == stopGeneration && terminalStreamState_.proven(binding);
    };
    std::weak_ptr<CaptureController*> alive = alive_;
    const bool drained = co_await CaptureTerminalDrain::wait(
        videoQueue_, audioQueue_, valid, [this] { stopVideoOutput(); }, [this] { stopAudioOutput(); });
    if (!alive.lock()) co_return;
    if (!drained || generation_ != stopGeneration || !valid() || token.isCancelled())
        throw MacError::message(drainUnverifiedText);
}

}  // namespace vantoro
