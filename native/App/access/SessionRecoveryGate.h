#pragma once

#include <cstdint>

namespace vantoro {

// Tells a reconnect attempt whether it is still the current one: every reset
// and every newer ticket invalidates all older tickets.
struct SessionRecoveryGate {
    struct Ticket {
        int64_t lifecycle = 0;
        int64_t operation = 0;
        int64_t attempt = 0;
        uint64_t serial = 0;
        bool operator==(const Ticket&) const = default;
    };

    static constexpr int64_t kMaximumAttempts = 30;

    int64_t attempts = 0;
    uint64_t serial = 0;

    void reset();
    Ticket nextTicket(int64_t lifecycle, int64_t operation);
    // The gate's share of a ticket's validity: the session lifecycle's
    // counters (lifecycle and operation) and the gate's own state still equal
    // the ticket's. The caller adds its own conditions (task not cancelled,
    // access on, the same pairing).
    bool admits(const Ticket& ticket, int64_t lifecycle, int64_t operation) const;

    bool operator==(const SessionRecoveryGate&) const = default;
};

}  // namespace vantoro
