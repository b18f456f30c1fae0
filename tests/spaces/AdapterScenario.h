#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/sim/MissionControlTree.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/SimScenario.h"

namespace vantoro {

// Failures print as their sentence in test output.
inline void PrintTo(const NativeSpaceFailure& failure, std::ostream* out) { *out << failure.what(); }

}  // namespace vantoro

namespace vantoro::testing {

// A machine with one display: desktops 1 to 3 (desktop 1 current) and a
// fullscreen Space; the regular app Editor with two standard windows on
// desktop 1, a window shown on all desktops, a minimized window and a dialog
// on desktop 1, a fullscreen window on the fullscreen Space and a standard
// window on desktop 2; the accessory app Helper with a window on desktop 1.
// Accessibility is granted. Nothing else runs but the Dock.
struct DesktopScenario {
    uint64_t d1 = 0, d2 = 0, d3 = 0, fullscreen = 0;
    int32_t editor = 0, helper = 0;
    uint64_t editorBirth = 0, helperBirth = 0;
    uint32_t first = 0, second = 0, everywhere = 0, minimized = 0, dialog = 0, fullscreenWindow = 0, elsewhere = 0,
             accessory = 0;

    Window editorWindow(uint32_t number) const { return Window{number, editor, editorBirth}; }

    static DesktopScenario build(sim::SimState& state) {
        DesktopScenario s;
        std::erase_if(state.apps, [](const sim::RunningApp& app) { return app.bundleIdentifier != "com.apple.dock"; });
        state.windows.clear();
        state.permissions.accessibility = true;
        const auto desktops = SimScenario::spacesOf(state, 1);
        s.d1 = desktops[0];
        s.d2 = desktops[1];
        s.d3 = state.addSpace(1, sim::SpaceType::ordinary);
        s.fullscreen = state.addSpace(1, sim::SpaceType::fullscreen);
        state.setCurrentSpace(1, s.d1);
        s.editor = SimScenario::addApp(state, "Editor");
        s.helper = SimScenario::addApp(state, "Helper", sim::ActivationPolicy::accessory);
        s.editorBirth = state.app(s.editor)->birth;
        s.helperBirth = state.app(s.helper)->birth;
        s.elsewhere = SimScenario::addWindow(state, s.editor, {s.d2}, {40, 40, 700, 500});
        s.fullscreenWindow = SimScenario::addWindow(state, s.editor, {s.fullscreen}, {0, 0, 1512, 982});
        s.everywhere = SimScenario::addWindow(state, s.editor, {s.d1, s.d2, s.d3}, {900, 60, 300, 200}, "AXFloatingWindow");
        s.minimized = SimScenario::addWindow(state, s.editor, {s.d1}, {120, 120, 640, 480});
        s.dialog = SimScenario::addWindow(state, s.editor, {s.d1}, {300, 200, 400, 300}, "AXDialog");
        s.second = SimScenario::addWindow(state, s.editor, {s.d1}, {200, 150, 800, 600});
        s.first = SimScenario::addWindow(state, s.editor, {s.d1}, {100, 100, 800, 600});
        s.accessory = SimScenario::addWindow(state, s.helper, {s.d1}, {50, 50, 400, 400});
        for (auto& window : state.windows) {
            if (window.number == s.minimized) window.minimized = true;
            if (window.number == s.fullscreenWindow) window.fullscreen = true;
        }
        state.setCurrentSpace(1, s.d1);  // refreshes what is on screen
        return s;
    }
};

class AdapterScenarioTest : public RunDirectoryTest {
protected:
    void SetUp() override {
        RunDirectoryTest::SetUp();
        scenario = simulatedMac().transact([](sim::SimState& state) { return DesktopScenario::build(state); });
    }

    // The census receipts in the run directory whose names start with `prefix`.
    std::vector<std::filesystem::path> receipts(const std::string& prefix) const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(run())) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
        }
        return found;
    }
    // The one receipt with `prefix`, checked for its name and mode.
    std::string onlyReceipt(const std::string& prefix) const {
        const auto found = receipts(prefix);
        EXPECT_EQ(found.size(), 1u) << prefix;
        if (found.size() != 1) return {};
        const std::string name = found[0].filename().string();
        EXPECT_TRUE(platform::Uuid::parse(name.substr(prefix.size(), 36)).has_value()) << name;
        EXPECT_EQ(name.substr(prefix.size()), platform::Uuid::parse(name.substr(prefix.size(), 36))->string() + ".json");
        struct stat status {};
        EXPECT_EQ(::stat(found[0].c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
        return readAll(found[0]);
    }

    void change(const std::function<void(sim::SimState&)>& apply) { simulatedMac().transact(apply); }
    void fault(const std::string& operation, sim::FaultEffect effect, nlohmann::json value = nullptr, uint32_t skip = 0,
               uint32_t count = 1) {
        change([&](sim::SimState& state) { SimScenario::addFault(state, operation, effect, value, skip, count); });
    }
    void answer(int32_t pid, uint32_t window, const std::string& attribute, int32_t status, nlohmann::json value = nullptr) {
        change([&](sim::SimState& state) {
            sim::AppAccessibility answers = state.appAccessibility(pid) ? *state.appAccessibility(pid) : sim::AppAccessibility{pid};
            answers.answers.push_back({window, attribute, status, std::move(value)});
            state.setAccessibility(answers);
        });
    }
    // How the element `node` of app `pid` answers `attribute` ("AXActionNames":
    // its actions) from now on.
    void answerNode(int32_t pid, const std::string& node, const std::string& attribute, int32_t status,
                    nlohmann::json value = nullptr) {
        change([&](sim::SimState& state) {
            sim::AppAccessibility answers = state.appAccessibility(pid) ? *state.appAccessibility(pid) : sim::AppAccessibility{pid};
            std::erase_if(answers.answers, [&](const auto& given) { return given.node == node && given.attribute == attribute; });
            answers.answers.push_back({0, attribute, status, std::move(value), node});
            state.setAccessibility(answers);
        });
    }
    // A second process running the Dock's executable.
    void startSecondDock() {
        change([](sim::SimState& state) {
            sim::RunningApp second;
            second.bundleIdentifier = "com.apple.dock";
            second.name = "Dock";
            second.executablePath = sim::MissionControlTree::kDockPath;
            state.addApp(second);
        });
    }
    int32_t dockPid() const {
        const auto state = simulatedMac().read();
        for (const auto& app : state.apps) {
            if (app.bundleIdentifier == "com.apple.dock") return app.pid;
        }
        ADD_FAILURE() << "no Dock";
        return 0;
    }
    void hideFromAccessibility(int32_t pid, uint32_t window) {
        change([&](sim::SimState& state) {
            sim::AppAccessibility answers = state.appAccessibility(pid) ? *state.appAccessibility(pid) : sim::AppAccessibility{pid};
            answers.unlisted.insert(window);
            state.setAccessibility(answers);
        });
    }

    // The failure `action` throws; a failure of the test when it throws none.
    static NativeSpaceFailure failureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const NativeSpaceFailure& failure) {
            return failure;
        }
        ADD_FAILURE() << "no NativeSpaceFailure was thrown";
        return NativeSpaceFailure(NativeSpaceFailure::Case::unknown);
    }

    DesktopScenario scenario;
};

}  // namespace vantoro::testing
