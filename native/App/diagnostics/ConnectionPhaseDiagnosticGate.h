#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro {

// Decides, from snapshots of the application's connection state, when a
// phase report is due (every change of phase, pairing, lifecycle or switch
// revision while reports can be delivered, and when they become deliverable)
// and when an "unavailable" phase has lasted ten seconds as an outage.
// Repeated snapshots of the same state decide nothing. Never reset.
class ConnectionPhaseDiagnosticGate {
public:
    static constexpr double outageDelay = 10.0;

    struct Input {
        std::string phase;
        // The pairing's device id + "|" + its primary browser key; empty without one.
        std::string deviceBinding;
        int64_t generation = 0;
        int64_t preferenceRevision = 0;
        bool enabled = false;
        bool reporting = false;
        bool outageEligible = false;

        bool operator==(const Input&) const = default;
    };
    struct Ticket {
        int64_t serial = 0;
        double deadline = 0;  // uptime in seconds

        bool operator==(const Ticket&) const = default;
    };
    struct Change {
        std::optional<int64_t> code;
        std::optional<Ticket> ticket;
        bool changed = false;

        bool operator==(const Change&) const = default;
    };

    // Records the snapshot taken at uptime `now` and says what it calls for.
    Change observe(const Input& input, double now);
    // Whether the outage of `ticket` is to be reported now: its observation
    // is still the latest, `current` still equals it, its deadline has come,
    // and it was not reported yet.
    bool fire(const Ticket& ticket, const Input& current, double now);
    // "off" 0, "checking" 1, "ready" 2, "connecting" 3, "connected" 4,
    // "unavailable" 5, "reconnecting" 6, anything else 7.
    static int64_t code(const std::string& phase);

private:
    bool phaseReportDue(const Input& input) const;

    std::optional<Input> input_;
    std::optional<std::string> phase_;
    std::optional<Ticket> ticket_;
    int64_t serial_ = 0;
    bool issued_ = false;
};

}  // namespace vantoro
