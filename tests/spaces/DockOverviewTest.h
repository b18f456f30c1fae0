#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/spaces/AdapterScenario.h"

namespace vantoro::testing {

// The desktop scenario with the Dock's Mission Control overview at hand: its
// state, answers of single overview elements, and the receipts it leaves.
class DockOverviewTest : public AdapterScenarioTest {
public:
    // Public so that tables of cases can arrange the machine.
    void overview(const std::function<void(sim::MissionControl&)>& apply) {
        change([&](sim::SimState& state) { apply(state.missionControl); });
    }
    void showOverview() {
        overview([](sim::MissionControl& mc) { mc.shown = true; });
    }
    bool overviewShown() { return simulatedMac().read().missionControl.shown; }
    std::vector<std::string> presses() { return simulatedMac().read().missionControl.presses; }

    // How one overview element of the Dock (`node`; empty: its application
    // element) answers one attribute. In `value` {"node": name} stands for an element.
    void nodeAnswer(const std::string& node, const std::string& attribute, int32_t status, nlohmann::json value = nullptr) {
        answerNode(dockPid(), node, attribute, status, std::move(value));
    }
    void dockResponseSeconds(double seconds) {
        const int32_t dock = dockPid();
        change([&](sim::SimState& state) {
            sim::AppAccessibility answers = state.appAccessibility(dock) ? *state.appAccessibility(dock) : sim::AppAccessibility{dock};
            answers.responseSeconds = seconds;
            state.setAccessibility(answers);
        });
    }
    using AdapterScenarioTest::startSecondDock;
    void quitDock() {
        const int32_t dock = dockPid();
        change([&](sim::SimState& state) { state.endProcess(dock); });
    }

protected:
    double elapsedSince(uint64_t start) { return static_cast<double>(clock().uptimeNanoseconds() - start) / 1e9; }

    // Every value of a stored report is a number or a Boolean, under a key of
    // the report's own: no title or name can hide in it.
    static void expectNumbersOnly(const nlohmann::json& value) {
        static const std::set<std::string> kKeys{"format",     "dockCount",  "nodes",          "truncated",
                                                 "childrenError", "depth",   "identifier",     "role",
                                                 "identifierError", "roleError", "displayType", "displayError",
                                                 "displayID"};
        if (value.is_object()) {
            for (const auto& [key, field] : value.items()) {
                EXPECT_TRUE(kKeys.count(key)) << key;
                expectNumbersOnly(field);
            }
        } else if (value.is_array()) {
            for (const auto& item : value) expectNumbersOnly(item);
        } else {
            EXPECT_TRUE(value.is_number() || value.is_boolean()) << value.dump();
        }
    }
};

}  // namespace vantoro::testing
