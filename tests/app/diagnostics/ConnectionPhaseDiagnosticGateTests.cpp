#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "native/App/diagnostics/ConnectionPhaseDiagnosticGate.h"

namespace vantoro {
namespace {

using Gate = ConnectionPhaseDiagnosticGate;

Gate::Input deliverable(const std::string& phase) { return {phase, "mac_1|browser", 3, 1, true, true, true}; }

TEST(ConnectionPhaseDiagnosticGateTest, PhaseCodes) {
    const std::pair<const char*, int64_t> codes[] = {{"off", 0},          {"checking", 1},   {"ready", 2},
                                                     {"connecting", 3},   {"connected", 4},  {"unavailable", 5},
                                                     {"reconnecting", 6}, {"restarting", 7}, {"", 7}};
    for (const auto& [phase, code] : codes) EXPECT_EQ(Gate::code(phase), code) << phase;
}

// Each row observes a sequence; the last observation's change is checked.
TEST(ConnectionPhaseDiagnosticGateTest, APhaseReportIsDueOnEveryChangeWhileDeliverable) {
    struct Row {
        const char* label;
        std::vector<Gate::Input> inputs;
        std::optional<int64_t> code;
    };
    auto revised = deliverable("connected");
    revised.preferenceRevision = 2;
    auto off = deliverable("connected");
    off.reporting = false;
    auto unpaired = deliverable("connected");
    unpaired.deviceBinding.clear();
    auto outageSwitch = deliverable("connected");
    outageSwitch.outageEligible = false;
    const Row rows[] = {
        {"first deliverable snapshot", {deliverable("ready")}, 2},
        {"the same state again", {deliverable("ready"), deliverable("ready")}, std::nullopt},
        {"a new phase", {deliverable("ready"), deliverable("connected")}, 4},
        {"a new switch revision, same phase", {deliverable("connected"), revised}, 4},
        {"reporting off", {off}, std::nullopt},
        {"no pairing", {unpaired}, std::nullopt},
        {"reporting turned on, same phase", {off, deliverable("connected")}, 4},
        {"only the outage eligibility changed", {deliverable("connected"), outageSwitch}, std::nullopt},
    };
    for (const auto& row : rows) {
        Gate gate;
        Gate::Change change;
        for (const auto& input : row.inputs) change = gate.observe(input, 100);
        EXPECT_EQ(change.code, row.code) << row.label;
    }
}

TEST(ConnectionPhaseDiagnosticGateTest, AnOutageFiresOnceAfterTenSecondsOfTheSameState) {
    Gate gate;
    EXPECT_FALSE(gate.observe(deliverable("connected"), 100).ticket);
    const auto unavailable = deliverable("unavailable");
    const Gate::Change change = gate.observe(unavailable, 110);
    EXPECT_EQ(change.code, 5);
    ASSERT_TRUE(change.ticket);
    EXPECT_EQ(change.ticket->deadline, 120);
    EXPECT_FALSE(gate.fire(*change.ticket, unavailable, 119.9));
    EXPECT_FALSE(gate.fire(*change.ticket, deliverable("ready"), 121));
    EXPECT_FALSE(gate.fire(Gate::Ticket{change.ticket->serial - 1, 120}, unavailable, 121));
    EXPECT_FALSE(gate.fire(*change.ticket, unavailable, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(gate.fire(*change.ticket, unavailable, 120));
    EXPECT_FALSE(gate.fire(*change.ticket, unavailable, 121));

    // Any later change makes the ticket stale.
    Gate later;
    const auto ticket = later.observe(unavailable, 0).ticket;
    ASSERT_TRUE(ticket);
    later.observe(deliverable("ready"), 5);
    later.observe(unavailable, 6);
    EXPECT_FALSE(later.fire(*ticket, unavailable, 20));
}

TEST(ConnectionPhaseDiagnosticGateTest, NoOutageTicketWithoutEveryCondition) {
    auto stopped = deliverable("unavailable");
    stopped.enabled = false;
    auto browserStop = deliverable("unavailable");
    browserStop.outageEligible = false;
    auto off = deliverable("unavailable");
    off.reporting = false;
    for (const auto& input : {stopped, browserStop, off}) EXPECT_FALSE(Gate().observe(input, 1).ticket);
    EXPECT_FALSE(Gate().observe(deliverable("unavailable"), -1).ticket);
    EXPECT_FALSE(Gate().observe(deliverable("unavailable"), std::numeric_limits<double>::infinity()).ticket);
}

}  // namespace
}  // namespace vantoro
