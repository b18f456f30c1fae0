#include "native/App/capture/stream/CaptureStreamSlot.h"

#include "platform/tasks/MutexLock.h"

namespace vantoro {

std::shared_ptr<CaptureStreamSlot::Stream> CaptureStreamSlot::current() const {
    platform::MutexLock guard(lock_);
    return runs() ? latest_->stream() : nullptr;
}

std::shared_ptr<CaptureStream> CaptureStreamSlot::running() const {
    platform::MutexLock guard(lock_);
    return runs() ? latest_ : nullptr;
}

void CaptureStreamSlot::install(std::shared_ptr<Stream> stream, int64_t generation, std::optional<Configuration> configuration) {
    platform::MutexLock guard(lock_);
    if (!stream) {
        running_ = Running::no;
        return;
    }
    latest_ = std::make_shared<CaptureStream>(std::move(stream), generation, std::move(configuration));
    running_ = Running::yes;
}

void CaptureStreamSlot::empty() {
    platform::MutexLock guard(lock_);
    running_ = Running::no;
}

std::shared_ptr<CaptureStream> CaptureStreamSlot::awaitingStop() const {
    platform::MutexLock guard(lock_);
    if (runs()) return latest_;
    return latest_ && latest_->keptForNextStop() ? latest_ : nullptr;
}

std::shared_ptr<CaptureStreamSlot::Stream> CaptureStreamSlot::keptForStop() const {
    platform::MutexLock guard(lock_);
    return !runs() && latest_ && latest_->keptForNextStop() ? latest_->stream() : nullptr;
}

bool CaptureStreamSlot::isCurrent(const Stream* stream) const {
    platform::MutexLock guard(lock_);
    return stream && runs() && latest_->stream().get() == stream;
}

std::optional<CaptureStreamSlot::Binding> CaptureStreamSlot::binding(const Stream& stream) const {
    platform::MutexLock guard(lock_);
    return latest_ ? latest_->binding(stream) : std::nullopt;
}

bool CaptureStreamSlot::proven(const Binding& binding) const {
    platform::MutexLock guard(lock_);
    return latest_ && latest_->proven(binding);
}

void CaptureStreamSlot::clearBinding(const Stream& stream) {
    platform::MutexLock guard(lock_);
    if (!latest_) return;
    latest_->clear(stream);
    if (!runs() && !latest_->bound()) latest_.reset();
}

bool CaptureStreamSlot::acceptsOutput(const Stream& stream) const {
    platform::MutexLock guard(lock_);
    return runs() && latest_->stream().get() == &stream && !latest_->isTerminal(stream);
}

void CaptureStreamSlot::noteStartCompleted(const Stream& stream, const std::optional<platform::CaptureStreamError>& error) {
    platform::MutexLock guard(lock_);
    if (latest_) latest_->noteStartCompleted(stream, error);
}

std::optional<CaptureStreamSlot::Binding> CaptureStreamSlot::noteStop(const Stream& stream,
                                                                      const platform::CaptureStreamError& error) {
    platform::MutexLock guard(lock_);
    return latest_ ? latest_->noteStop(stream, error) : std::nullopt;
}

bool CaptureStreamSlot::systemStoppedCurrent() const {
    platform::MutexLock guard(lock_);
    return runs() && latest_->systemStopped();
}

CaptureStreamSlot::TerminalState CaptureStreamSlot::terminalStateForTesting() const {
    platform::MutexLock guard(lock_);
    return latest_ ? latest_->terminalState() : TerminalState{};
}

std::optional<int64_t> CaptureStreamSlot::drainGenerationForTesting() const {
    platform::MutexLock guard(lock_);
    return latest_ ? latest_->drainGeneration() : std::nullopt;
}

bool CaptureStreamSlot::beginDrain(const Binding& binding, int64_t stopGeneration) {
    platform::MutexLock guard(lock_);
    return latest_ && latest_->beginDrain(binding, stopGeneration);
}

bool CaptureStreamSlot::drainValid(const Binding& binding, int64_t stopGeneration) const {
    platform::MutexLock guard(lock_);
    return !runs() && latest_ && latest_->drainValid(binding, stopGeneration);
}

void CaptureStreamSlot::setMatchedProbe(std::shared_ptr<MatchedCaptureProbe> probe) {
    platform::MutexLock guard(lock_);
    matchedProbe_ = std::move(probe);
}

std::shared_ptr<MatchedCaptureProbe> CaptureStreamSlot::matchedProbe() const {
    platform::MutexLock guard(lock_);
    return matchedProbe_;
}

}  // namespace vantoro
