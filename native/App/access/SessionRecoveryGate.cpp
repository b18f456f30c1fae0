#include "native/App/access/SessionRecoveryGate.h"

#include <algorithm>

namespace vantoro {

void SessionRecoveryGate::reset() {
    attempts = 0;
    ++serial;  // unsigned: wraps
}

SessionRecoveryGate::Ticket SessionRecoveryGate::nextTicket(int64_t lifecycle, int64_t operation) {
    attempts = std::min(attempts + 1, kMaximumAttempts);
    ++serial;
    return Ticket{lifecycle, operation, attempts, serial};
}

bool SessionRecoveryGate::admits(const Ticket& ticket, int64_t lifecycle, int64_t operation) const {
    return ticket.lifecycle == lifecycle && ticket.operation == operation && ticket.attempt == attempts &&
           ticket.serial == serial;
}

}  // namespace vantoro
