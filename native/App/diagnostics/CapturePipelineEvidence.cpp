#include "native/App/diagnostics/CapturePipelineEvidence.h"

#include <algorithm>

namespace vantoro {

std::string_view CapturePipelineEvidence::rawValue(Event event) {
    switch (event) {
        case Event::samples: return "samples";
        case Event::complete: return "complete";
        case Event::idle: return "idle";
        case Event::otherStatus: return "otherStatus";
        case Event::stale: return "stale";
        case Event::noPixels: return "noPixels";
        case Event::busy: return "busy";
        case Event::backpressure: return "backpressure";
        case Event::rateLimited: return "rateLimited";
        case Event::submitted: return "submitted";
        case Event::encoded: return "encoded";
    }
    return "samples";
}

std::string CapturePipelineEvidence::counterName(Event event) { return std::string("pipeline_").append(rawValue(event)); }

const std::set<std::string>& CapturePipelineEvidence::fields() {
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        for (const Event event : allEvents) all.insert(counterName(event));
        return all;
    }();
    return names;
}

void CapturePipelineEvidence::note(Event event) {
    std::lock_guard guard(lock_);
    if (!enabled_) return;
    auto& count = values_[counterName(event)];
    count = std::min(count + 1, countLimit);
}

void CapturePipelineEvidence::reset(bool enabled) {
    std::lock_guard guard(lock_);
    enabled_ = enabled;
    values_.clear();
}

std::map<std::string, int64_t> CapturePipelineEvidence::values() const {
    std::lock_guard guard(lock_);
    return values_;
}

}  // namespace vantoro
