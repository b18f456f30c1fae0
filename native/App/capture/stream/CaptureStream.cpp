#include "native/App/capture/stream/CaptureStream.h"

#include "platform/tasks/MutexLock.h"

namespace vantoro {

CaptureStream::CaptureStream(std::shared_ptr<Stream> stream, int64_t generation, std::optional<Configuration> configuration)
    : stream_(std::move(stream)), configuration_(std::move(configuration)) {
    terminal_.bind(stream_.get(), generation);
}

std::optional<CaptureStream::Configuration> CaptureStream::nextRateUpdate() {
    while (const auto update = rateUpdates_.takeNext()) {
        if (!configuration_) continue;
        configuration_->minimumFrameInterval = {1, static_cast<int32_t>(*update)};
        rateUpdates_.sent();
        return configuration_;
    }
    return std::nullopt;
}

std::optional<CaptureStream::Binding> CaptureStream::bindingOf(const Stream& stream) const {
    if (!terminal_.isCurrent(&stream)) return std::nullopt;
    return terminal_.current;
}

std::optional<CaptureStream::Binding> CaptureStream::binding(const Stream& stream) const {
    platform::MutexLock guard(lock_);
    return bindingOf(stream);
}

bool CaptureStream::proven(const Binding& binding) const {
    platform::MutexLock guard(lock_);
    return terminal_.proven(binding);
}

void CaptureStream::clear(const Stream& stream) {
    platform::MutexLock guard(lock_);
    terminal_.clear(&stream);
    drainGeneration_.reset();
}

bool CaptureStream::bound() const {
    platform::MutexLock guard(lock_);
    return terminal_.current.has_value();
}

bool CaptureStream::isTerminal(const Stream& stream) const {
    platform::MutexLock guard(lock_);
    return terminal_.isTerminal(&stream);
}

void CaptureStream::noteStartCompleted(const Stream& stream, const std::optional<platform::CaptureStreamError>& error) {
    const bool ended = error && error->domain == platform::CaptureStreamError::streamDomain &&
                       (error->code == platform::CaptureStreamError::systemStopped ||
                        error->code == platform::CaptureStreamError::failedToStart);
    platform::MutexLock guard(lock_);
    if (const auto binding = bindingOf(stream)) terminal_.noteStartCompleted(*binding, ended);
}

std::optional<CaptureStream::Binding> CaptureStream::noteStop(const Stream& stream, const platform::CaptureStreamError& error) {
    platform::MutexLock guard(lock_);
    const std::optional<Binding> binding = bindingOf(stream);
    if (binding && error.domain == platform::CaptureStreamError::streamDomain &&
        error.code == platform::CaptureStreamError::systemStopped) {
        terminal_.noteSystemStop(&stream);
    }
    return binding;
}

bool CaptureStream::systemStopped() const {
    platform::MutexLock guard(lock_);
    const Stream* stream = stream_.get();
    return terminal_.current && terminal_.systemStop && terminal_.current->identity == stream &&
           terminal_.systemStop->identity == stream && terminal_.current->generation == terminal_.systemStop->generation;
}

CaptureStream::TerminalState CaptureStream::terminalState() const {
    platform::MutexLock guard(lock_);
    return terminal_;
}

std::optional<int64_t> CaptureStream::drainGeneration() const {
    platform::MutexLock guard(lock_);
    return drainGeneration_;
}

bool CaptureStream::beginDrain(const Binding& binding, int64_t stopGeneration) {
    platform::MutexLock guard(lock_);
    drainGeneration_ = stopGeneration;
    return terminal_.proven(binding);
}

bool CaptureStream::drainValid(const Binding& binding, int64_t stopGeneration) const {
    platform::MutexLock guard(lock_);
    return drainGeneration_ == stopGeneration && terminal_.proven(binding);
}

}  // namespace vantoro
