#include "native/App/diagnostics/ConnectionPhaseDiagnosticGate.h"

#include <array>
#include <cmath>

namespace vantoro {

int64_t ConnectionPhaseDiagnosticGate::code(const std::string& phase) {
    static constexpr std::array<const char*, 7> phases{"off",       "checking",    "ready",       "connecting",
                                                       "connected", "unavailable", "reconnecting"};
    for (size_t index = 0; index < phases.size(); ++index)
        if (phase == phases[index]) return static_cast<int64_t>(index);
    return static_cast<int64_t>(phases.size());
}

// Reported while deliverable, unless only the unchanged state of an already
// deliverable snapshot is seen again.
bool ConnectionPhaseDiagnosticGate::phaseReportDue(const Input& input) const {
    if (!input.reporting || input.deviceBinding.empty()) return false;
    const bool unchanged = input_ && input_->deviceBinding == input.deviceBinding && input_->generation == input.generation &&
                           input_->preferenceRevision == input.preferenceRevision && phase_ == input.phase && input_->reporting;
    return !unchanged;
}

ConnectionPhaseDiagnosticGate::Change ConnectionPhaseDiagnosticGate::observe(const Input& input, double now) {
    if (input_ && *input_ == input) return Change{};
    Change change;
    if (phaseReportDue(input)) change.code = code(input.phase);
    input_ = input;
    phase_ = input.phase;
    ++serial_;
    ticket_.reset();
    issued_ = false;
    if (input.enabled && input.reporting && input.outageEligible && !input.deviceBinding.empty() &&
        input.phase == "unavailable" && std::isfinite(now) && now >= 0) {
        ticket_ = Ticket{serial_, now + outageDelay};
        change.ticket = ticket_;
    }
    change.changed = true;
    return change;
}

bool ConnectionPhaseDiagnosticGate::fire(const Ticket& ticket, const Input& current, double now) {
    if (issued_ || !input_ || current != *input_ || !ticket_ || *ticket_ != ticket || !std::isfinite(now) ||
        now < ticket.deadline)
        return false;
    issued_ = true;
    return true;
}

}  // namespace vantoro
