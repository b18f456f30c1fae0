#include "native/App/capture/stream/CaptureStreamSlot.h"

namespace vantoro {

std::shared_ptr<CaptureStreamSlot::Stream> CaptureStreamSlot::current() const {
    std::lock_guard guard(lock_);
    return current_;
}

void CaptureStreamSlot::install(std::shared_ptr<Stream> stream, int64_t generation) {
    std::lock_guard guard(lock_);
    current_ = std::move(stream);
    if (!current_) return;
    terminal_.bind(current_.get(), generation);
    drainGeneration_.reset();
}

void CaptureStreamSlot::empty() {
    std::lock_guard guard(lock_);
    current_.reset();
}

std::shared_ptr<CaptureStreamSlot::Stream> CaptureStreamSlot::currentOr(std::shared_ptr<Stream> fallback) const {
    std::lock_guard guard(lock_);
    return current_ ? current_ : fallback;
}

bool CaptureStreamSlot::isCurrent(const Stream* stream) const {
    std::lock_guard guard(lock_);
    return stream && current_.get() == stream;
}

std::optional<CaptureStreamSlot::Binding> CaptureStreamSlot::binding(const Stream& stream) const {
    std::lock_guard guard(lock_);
    if (!terminal_.isCurrent(&stream)) return std::nullopt;
    return terminal_.current;
}

bool CaptureStreamSlot::proven(const Binding& binding) const {
    std::lock_guard guard(lock_);
    return terminal_.proven(binding);
}

void CaptureStreamSlot::clearBinding(const Stream& stream) {
    std::lock_guard guard(lock_);
    terminal_.clear(&stream);
    drainGeneration_.reset();
}

bool CaptureStreamSlot::acceptsOutput(const Stream& stream) const {
    std::lock_guard guard(lock_);
    return current_.get() == &stream && !terminal_.isTerminal(&stream);
}

void CaptureStreamSlot::noteStartCompleted(const Stream& stream, bool streamEnded) {
    std::lock_guard guard(lock_);
    if (!terminal_.isCurrent(&stream)) return;
    terminal_.noteStartCompleted(*terminal_.current, streamEnded);
}

std::optional<CaptureStreamSlot::Binding> CaptureStreamSlot::noteStop(const Stream& stream,
                                                                      const platform::CaptureStreamError& error) {
    std::lock_guard guard(lock_);
    std::optional<Binding> binding;
    if (terminal_.isCurrent(&stream)) binding = terminal_.current;
    if (binding && error.domain == platform::CaptureStreamError::streamDomain &&
        error.code == platform::CaptureStreamError::systemStopped) {
        terminal_.noteSystemStop(&stream);
    }
    return binding;
}

bool CaptureStreamSlot::systemStoppedCurrent() const {
    std::lock_guard guard(lock_);
    const Stream* stream = current_.get();
    return stream && terminal_.current && terminal_.systemStop && terminal_.current->identity == stream &&
           terminal_.systemStop->identity == stream && terminal_.current->generation == terminal_.systemStop->generation;
}

CaptureStreamSlot::TerminalState CaptureStreamSlot::terminalState() const {
    std::lock_guard guard(lock_);
    return terminal_;
}

std::optional<int64_t> CaptureStreamSlot::drainGeneration() const {
    std::lock_guard guard(lock_);
    return drainGeneration_;
}

bool CaptureStreamSlot::beginDrain(const Binding& binding, int64_t stopGeneration) {
    std::lock_guard guard(lock_);
    drainGeneration_ = stopGeneration;
    return terminal_.proven(binding);
}

bool CaptureStreamSlot::drainValid(const Binding& binding, int64_t stopGeneration) const {
    std::lock_guard guard(lock_);
    return !current_ && drainGeneration_ == stopGeneration && terminal_.proven(binding);
}

void CaptureStreamSlot::setMatchedProbe(std::shared_ptr<MatchedCaptureProbe> probe) {
    std::lock_guard guard(lock_);
    matchedProbe_ = std::move(probe);
}

std::shared_ptr<MatchedCaptureProbe> CaptureStreamSlot::matchedProbe() const {
    std::lock_guard guard(lock_);
    return matchedProbe_;
}

}  // namespace vantoro
