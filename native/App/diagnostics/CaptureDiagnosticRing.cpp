#include "native/App/diagnostics/CaptureDiagnosticRing.h"

#include <algorithm>
#include <cmath>

#include "platform/encoding/JsonWriter.h"
#include "platform/files/FileWriteOutOfSpace.h"

namespace vantoro {

void CaptureDiagnosticRing::setEnabledLocally(bool on) {
    std::lock_guard guard(lock_);
    retainedRecords_.clear();
    retainedGeneration_.reset();
    enabled_ = on;
    captureGeneration_.reset();
    lifecycle_ = DiagnosticExport::idle;
    resetLive();
}

void CaptureDiagnosticRing::beginCapture(int64_t generation) {
    std::lock_guard guard(lock_);
    retainedRecords_.clear();
    retainedGeneration_.reset();
    captureGeneration_ = generation;
    lifecycle_ = DiagnosticExport::begun;
    resetLive();
}

bool CaptureDiagnosticRing::collecting() const {
    std::lock_guard guard(lock_);
    return enabled_;
}

void CaptureDiagnosticRing::publish(const DiagnosticContext& context, const void* source) {
    std::lock_guard guard(lock_);
    if (!enabled_ || lifecycle_ == DiagnosticExport::idle || captureGeneration_ != context.generation || !context.finite()) {
        return;
    }
    context_ = context;
    lifecycle_ = DiagnosticExport::sampling;
    contextSource_ = source;
}

bool CaptureDiagnosticRing::append(const DiagnosticFrame& frame, const void* source, double time) {
    std::lock_guard guard(lock_);
    if (!enabled_ || contextSource_ != source || !std::isfinite(time) || !frame.finite() || !context_ ||
        time < context_->sampledAt || (lastTime_ && time - *lastTime_ < minimumSpacing)) {
        return false;
    }
    slots_[cursor_] = DiagnosticRecord{time, time - context_->sampledAt, *context_, frame};
    cursor_ = (cursor_ + 1) % capacity;
    count_ = std::min(capacity, count_ + 1);
    lastTime_ = time;
    return true;
}

void CaptureDiagnosticRing::endCapture(int64_t nextGeneration, bool retainLast) {
    std::lock_guard guard(lock_);
    if (!retainLast) {
        retainedRecords_.clear();
        retainedGeneration_.reset();
    } else if (enabled_ && count_ > 0) {
        retainedRecords_ = liveRecords();
        retainedGeneration_ = captureGeneration_;
    }
    captureGeneration_ = nextGeneration;
    lifecycle_ = DiagnosticExport::idle;
    resetLive();
}

bool CaptureDiagnosticRing::holdsRetainedRecords() const {
    std::lock_guard guard(lock_);
    return !retainedRecords_.empty();
}

std::string CaptureDiagnosticRing::exportLocally() const {
    DiagnosticExport body;
    {
        std::lock_guard guard(lock_);
        const bool retained = count_ == 0 && lifecycle_ == DiagnosticExport::idle && !retainedRecords_.empty();
        body.records = retained ? retainedRecords_ : liveRecords();
        body.generation = retained ? retainedGeneration_ : captureGeneration_;
        body.lifecycle = lifecycle_;
    }
    // Encoded outside the lock so the video queue is never held up by it.
    std::string bytes = platform::JsonWriter::canonical(body.toJson());
    if (bytes.size() > exportLimit) throw platform::FileWriteOutOfSpace();
    return bytes;
}

void CaptureDiagnosticRing::resetLive() {
    context_.reset();
    contextSource_.reset();
    slots_ = {};
    count_ = 0;
    cursor_ = 0;
    lastTime_.reset();
}

// Oldest first: the `count_` slots that end just before the cursor.
std::vector<DiagnosticRecord> CaptureDiagnosticRing::liveRecords() const {
    std::vector<DiagnosticRecord> records;
    records.reserve(count_);
    for (size_t i = 0; i < count_; ++i) {
        const auto& slot = slots_[(cursor_ + capacity - count_ + i) % capacity];
        if (slot) records.push_back(*slot);
    }
    return records;
}

}  // namespace vantoro
