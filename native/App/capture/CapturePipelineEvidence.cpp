#include "native/App/capture/CapturePipelineEvidence.h"

namespace vantoro {

void CapturePipelineEvidence::setEnabled(bool enabled) {
    std::lock_guard guard(lock_);
    enabled_ = enabled;
}

void CapturePipelineEvidence::note(std::string_view event) {
    std::lock_guard guard(lock_);
    if (enabled_) ++counters_[std::string(prefix).append(event)];
}

std::map<std::string, int64_t> CapturePipelineEvidence::counters() const {
    std::lock_guard guard(lock_);
    return {counters_.begin(), counters_.end()};
}

int64_t CapturePipelineEvidence::count(std::string_view event) const {
    std::lock_guard guard(lock_);
    const auto found = counters_.find(std::string(prefix).append(event));
    return found == counters_.end() ? 0 : found->second;
}

}  // namespace vantoro
