#include "native/App/transport/TransportStallWatch.h"

#include <algorithm>

namespace vantoro {

std::optional<double> TransportStallWatch::admit(uint64_t id, double admitted, uint64_t revision) {
    const double deadline = admitted + stallAfter_;
    pending_.emplace(id, Pending{deadline, revision});
    if (armed_) return std::nullopt;
    armed_ = true;
    return deadline;
}

TransportStallWatch::Judgement TransportStallWatch::judge(double due, const TransportMediaFence& fence) {
    Judgement judgement;
    for (auto& [id, record] : pending_) {
        if (record.judged || record.deadline > due) continue;
        record.judged = true;
        if (fence.admits(record.revision)) ++judgement.stalled;
    }
    judgement.next = earliestUnjudged();
    armed_ = judgement.next.has_value();
    return judgement;
}

void TransportStallWatch::clear() {
    pending_.clear();
    armed_ = false;
}

std::optional<double> TransportStallWatch::earliestUnjudged() const {
    std::optional<double> earliest;
    for (const auto& [id, record] : pending_) {
        if (!record.judged) earliest = std::min(earliest.value_or(record.deadline), record.deadline);
    }
    return earliest;
}

}  // namespace vantoro
