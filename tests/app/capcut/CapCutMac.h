#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/files/Directories.h"
#include "platform/sim/Commands.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

// The case a call throws as CapCutRefreshFailure; nothing when it throws
// nothing (another exception fails the test).
template <typename Call>
std::optional<CapCutRefreshFailure::Case> refreshFailureOf(Call&& call) {
    try {
        call();
    } catch (const CapCutRefreshFailure& failure) {
        return failure.value();
    }
    return std::nullopt;
}

// CapCut in front on the simulated Mac, with one standard window on the
// main display's current desktop, accessibility granted to this process.
class CapCutMacTest : public VantoroTest {
protected:
    static constexpr platform::Rect kFrame{120, 90, 1000, 700};
    static constexpr platform::Rect kDisplay{0, 0, 1512, 982};

    void SetUp() override {
        VantoroTest::SetUp();
        VTNativeSpaceBridge::reloadForTesting();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        addCapCutInFront();
    }

    void addCapCutInFront() {
        simulatedMac().transact([this](sim::SimState& state) {
            state.permissions.accessibility = true;
            pid_ = SimScenario::addCapCut(state);
            state.activateApp(pid_);
            desktop_ = state.display(1)->currentSpace;
            window_ = SimScenario::addWindow(state, pid_, {desktop_}, kFrame);
        });
    }

    // Another app of the default Mac.
    int32_t otherApp() { return simulatedMac().read().apps.front().pid; }

    // How CapCut answers "AXFullScreen" writes: followed over `reads` reads.
    void answerFullScreen(sim::FullScreenWrites writes, uint32_t reads = 3) {
        simulatedMac().transact([&](sim::SimState& state) {
            sim::AppAccessibility record;
            record.pid = pid_;
            record.fullScreenWrites = writes;
            record.fullScreenReads = reads;
            state.setAccessibility(record);
        });
    }
    // The owner put CapCut in full screen before the capture.
    void enterFullScreenBefore() {
        run({{"command", "setFullScreen"}, {"window", window_}, {"on", true}});
        clock().advance(std::chrono::seconds(1));
        ASSERT_TRUE(window().fullscreen);
    }
    void run(const nlohmann::json& command) {
        simulatedMac().transact([&](sim::SimState& state) { sim::Commands::runScript(state, command); });
    }
    sim::Window window() { return *simulatedMac().read().window(window_); }
    uint64_t requests() { return simulatedMac().read().fullScreenRequests; }

    // The refresh of the detected window, recording into a real journal.
    void startRefresh() {
        auto target = CapCutFullscreenRefresh::detect(1);
        ASSERT_TRUE(target);
        journal_.emplace(target->detected, 1);
        refresh_.emplace(std::move(*target), [this](const std::string& phase, std::optional<bool> fullscreen) {
            journal_->record(phase, fullscreen);
        });
    }
    CapCutFullscreenRefresh& refresh() { return *refresh_; }
    static bool valid() { return true; }
    CapCutFullscreenRefresh::Pause pause() {
        return [this]() -> QCoro::Task<void> { co_await clock().pause(std::chrono::milliseconds(100)); };
    }
    template <typename Task>
    std::optional<CapCutRefreshFailure::Case> drive(Task task) {
        return refreshFailureOf([&] { runTask(std::move(task)); });
    }

    // The journal's file names, in order, and one file's full-screen value.
    std::vector<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(journal_->directory())) {
            const std::string name = entry.path().filename().string();
            if (name != CapCutRefreshJournal::kBindingName) names.insert(name);
        }
        return {names.begin(), names.end()};
    }
    nlohmann::json recorded(const std::string& name) const {
        std::ifstream file(journal_->directory() / name);
        return nlohmann::json::parse(file);
    }

    int32_t pid_ = 0;
    uint64_t desktop_ = 0;
    uint32_t window_ = 0;
    std::optional<CapCutRefreshJournal> journal_;
    std::optional<CapCutFullscreenRefresh> refresh_;
};

}  // namespace vantoro::testing
