#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/process/ProcessTable.h"
#include "platform/sim/Commands.h"
#include "platform/sim/DefaultMac.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/support/FileBytes.h"
#include "tests/support/VantoroTest.h"

using nlohmann::json;
using namespace vantoro::sim;
using vantoro::platform::Rect;
using vantoro::testing::fileBytes;

namespace {

class SimStateTest : public vantoro::testing::VantoroTest {};

mode_t permissionsOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Every kind of value the model holds, including the optional and the enumerations.
SimState everyKindOfValue() {
    SimState state = defaultMac();
    Display external;
    external.id = 7;
    external.uuid = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
    external.bounds = {1512, -120.5, 1920, 1080};
    external.mode = {1920, 1080, 3840, 2160, 42};
    external.mirrorOf = 1;
    state.displays.push_back(external);
    state.addSpace(7, SpaceType::fullscreen);
    state.displays[0].spaces[1].compatID = -5;
    Window window;
    window.ownerPid = state.apps[2].pid;
    window.frame = {0.25, 1e6, 3, 4};
    window.spaces = {1, 2};
    window.layer = 3;
    window.minimized = true;
    window.fullscreen = true;
    window.role = "AXSheet";
    window.subrole = "AXDialog";
    window.title = "Ünïcode \"quoted\" / slash";
    state.addWindow(window);
    state.apps[1].activationPolicy = ActivationPolicy::prohibited;
    state.apps[1].hidden = true;
    state.permissions = {true, true};
    state.addFault({"windowList", 2, 3, FaultEffect::returnValue, json{{"rows", json::array({1, 2})}}});
    state.addFault({"processInfo", 0, 1, FaultEffect::mutate, json::array({{{"command", "closeWindow"}, {"window", 100}}})});
    return state;
}

TEST_F(SimStateTest, JsonRoundTripKeepsEveryValueAndLeavesAbsentOptionalsOut) {
    const SimState state = everyKindOfValue();
    const json written = state;
    EXPECT_EQ(written.get<SimState>(), state);
    EXPECT_FALSE(written["displays"][0].contains("mirrorOf"));
    EXPECT_EQ(written["displays"][1]["mirrorOf"], 1);
    EXPECT_EQ(written["displays"][1]["spaces"][0]["type"], "fullscreen");
    EXPECT_EQ(written["apps"][1]["activationPolicy"], "prohibited");
    EXPECT_EQ(written["faults"][0]["effect"], "return");

    // Through the state file as well: what one process stores another reads back equal.
    const auto mac = simulatedMac();
    mac.transact([&](SimState& stored) { stored = state; });
    EXPECT_EQ(SimulatedMac(mac.directory()).read(), state);
}

TEST_F(SimStateTest, MissingKeysReadAsTheirDefaults) {
    const json stored = defaultMac();
    // A state stored before the model knew the private functions, and one
    // whose private functions predate the move class.
    json withoutFunctions = stored;
    withoutFunctions.erase("privateFunctions");
    json withoutMoveClass = stored;
    withoutMoveClass["privateFunctions"].erase("bridgedMoveClass");
    for (const json& old : {withoutFunctions, withoutMoveClass}) {
        EXPECT_EQ(old.get<SimState>().privateFunctions, PrivateFunctions{}) << old["privateFunctions"].dump();
    }
    EXPECT_TRUE(PrivateFunctions{}.bridgedMoveClass.has_value());

    // A machine without the class keeps saying so through its state file.
    SimState withoutClass = defaultMac();
    withoutClass.privateFunctions.bridgedMoveClass.reset();
    EXPECT_EQ(json(withoutClass).get<SimState>(), withoutClass);
    const auto mac = simulatedMac();
    mac.transact([&](SimState& state) { state = withoutClass; });
    EXPECT_FALSE(SimulatedMac(mac.directory()).read().privateFunctions.bridgedMoveClass);
    // So does a script that removes it while naming another field.
    SimState scripted = defaultMac();
    Commands::run(scripted, json{{"command", "setPrivateFunctions"}, {"bridgedMoveClass", nullptr}, {"frameworkPresent", false}});
    EXPECT_EQ(scripted.privateFunctions, (PrivateFunctions{false, {}, std::nullopt}));
}

TEST_F(SimStateTest, UnknownEnumerationNamesAreRefusedNotDefaulted) {
    json space = Space{3, SpaceType::fullscreen, 0};
    space["type"] = "dashboard";
    EXPECT_THROW(space.get<Space>(), SimError);
    json app = RunningApp{};
    app["activationPolicy"] = "background";
    EXPECT_THROW(app.get<RunningApp>(), SimError);
}

TEST_F(SimStateTest, FreshDirectoryIsSeededWithTheDefaultMac) {
    const auto mac = simulatedMac();
    ASSERT_FALSE(std::filesystem::exists(mac.directory()));
    const SimState state = mac.read();

    ASSERT_EQ(state.displays.size(), 1u);
    const Display& builtIn = state.displays[0];
    EXPECT_TRUE(builtIn.isMain);
    EXPECT_FALSE(builtIn.mirrorOf);
    EXPECT_EQ(builtIn.bounds, (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(builtIn.mode.pointWidth, 1512);
    EXPECT_EQ(builtIn.mode.pointHeight, 982);
    EXPECT_EQ(builtIn.mode.pixelWidth, 3024);
    EXPECT_EQ(builtIn.mode.pixelHeight, 1964);
    EXPECT_EQ(builtIn.uuid.size(), 36u);
    ASSERT_EQ(builtIn.spaces.size(), 2u);
    for (const auto& space : builtIn.spaces) EXPECT_EQ(space.type, SpaceType::ordinary);
    EXPECT_EQ(builtIn.currentSpace, builtIn.spaces[0].id);

    std::set<std::string> bundles;
    std::set<uint64_t> births;
    for (const auto& app : state.apps) {
        bundles.insert(app.bundleIdentifier);
        births.insert(app.birth);
        EXPECT_GT(app.pid, vantoro::platform::kLargestLinuxPid);
        EXPECT_NE(app.birth, 0u);
    }
    EXPECT_EQ(births.size(), state.apps.size());
    EXPECT_EQ(bundles, (std::set<std::string>{"com.apple.finder", "com.apple.dock", "com.apple.Safari", "com.apple.TextEdit"}));
    const auto dock = std::find_if(state.apps.begin(), state.apps.end(),
                                   [](const RunningApp& app) { return app.bundleIdentifier == "com.apple.dock"; });
    EXPECT_EQ(dock->executablePath, "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock");
    for (const char* app : {"com.apple.Safari", "com.apple.TextEdit"}) {
        const auto owner = std::find_if(state.apps.begin(), state.apps.end(),
                                        [&](const RunningApp& a) { return a.bundleIdentifier == app; });
        EXPECT_EQ(owner->activationPolicy, ActivationPolicy::regular);
        EXPECT_TRUE(std::any_of(state.windows.begin(), state.windows.end(),
                                [&](const Window& w) { return w.ownerPid == owner->pid && w.ownerBirth == owner->birth; }))
            << app;
    }
    EXPECT_FALSE(state.permissions.screenRecording);
    EXPECT_FALSE(state.permissions.accessibility);
    EXPECT_EQ(state.osBuild, "24F74");

    // Stored privately, and seeded once: a second reader sees the same machine.
    EXPECT_EQ(permissionsOf(mac.directory()), 0700u);
    EXPECT_EQ(permissionsOf(mac.stateFile()), 0600u);
    clock().advance(std::chrono::seconds(5));
    EXPECT_EQ(SimulatedMac::open().read(), state);
}

TEST_F(SimStateTest, ChangesKeepWindowsConsistentWithSpacesAndOwners) {
    SimState state = defaultMac();
    const Display& display = state.displays[0];
    const uint64_t first = display.spaces[0].id;
    const uint64_t second = display.spaces[1].id;
    const int32_t owner = state.addApp(RunningApp{0, 0, "com.example.Editor", "Editor"});
    EXPECT_EQ(state.app(owner)->executablePath, "/Applications/Editor.app/Contents/MacOS/Editor");

    Window request;
    request.ownerPid = owner;
    request.frame = {10, 20, 300, 200};
    const uint32_t number = state.addWindow(request);
    EXPECT_EQ(state.windows.front().number, number);
    EXPECT_EQ(state.window(number)->spaces, std::set<uint64_t>{first});
    EXPECT_EQ(state.window(number)->ownerBirth, state.app(owner)->birth);
    EXPECT_TRUE(state.window(number)->onScreen);

    state.moveWindowToSpace(number, second);
    EXPECT_FALSE(state.window(number)->onScreen);
    state.setCurrentSpace(display.id, second);
    EXPECT_TRUE(state.window(number)->onScreen);
    state.moveWindow(number, {1, 2, 3, 4});
    EXPECT_EQ(state.window(number)->frame, (Rect{1, 2, 3, 4}));

    const uint64_t oldBirth = state.app(owner)->birth;
    const uint64_t newBirth = state.rebirthProcess(owner);
    EXPECT_GT(newBirth, oldBirth);
    EXPECT_EQ(state.app(owner)->birth, newBirth);
    EXPECT_FALSE(state.window(number)) << "the old process's windows end with it";

    const uint32_t again = state.addWindow(request);
    state.endProcess(owner);
    EXPECT_FALSE(state.app(owner));
    EXPECT_FALSE(state.window(again));

    struct Refusal {
        const char* name;
        std::function<void(SimState&)> change;
        SimError::Case expected;
    };
    const Refusal refusals[] = {
        {"window of an ended process", [&](SimState& s) { s.addWindow(request); }, SimError::Case::notFound},
        {"unknown Space", [](SimState& s) { s.moveWindowToSpace(100, 999); }, SimError::Case::notFound},
        {"Space of another display", [&](SimState& s) { s.setCurrentSpace(2, first); }, SimError::Case::notFound},
        {"unknown window", [](SimState& s) { s.closeWindow(1); }, SimError::Case::notFound},
        {"negative size", [](SimState& s) { s.moveWindow(100, {0, 0, -1, 5}); }, SimError::Case::invalid},
        {"infinite origin", [](SimState& s) { s.moveWindow(100, {INFINITY, 0, 1, 5}); }, SimError::Case::invalid},
        {"app without a name", [](SimState& s) { s.addApp(RunningApp{0, 0, "com.example.x", ""}); }, SimError::Case::invalid},
    };
    for (const auto& refusal : refusals) {
        SimState copy = state;
        try {
            refusal.change(copy);
            ADD_FAILURE() << refusal.name << " was accepted";
        } catch (const SimError& error) {
            EXPECT_EQ(error.which(), refusal.expected) << refusal.name;
        }
    }
}

TEST_F(SimStateTest, FailedTransactionStoresNothing) {
    const auto mac = simulatedMac();
    const SimState before = mac.read();
    const std::string bytes = fileBytes(mac.stateFile());
    EXPECT_THROW(mac.transact([](SimState& state) {
        state.permissions.accessibility = true;
        state.closeWindow(1);  // there is no window 1
    }),
                 SimError);
    EXPECT_EQ(fileBytes(mac.stateFile()), bytes);
    EXPECT_EQ(mac.read(), before);
}

TEST_F(SimStateTest, CommandsSpeakTheModelAndRefuseWhatTheyDoNotKnow) {
    SimState state = defaultMac();
    const json results = Commands::runScript(state, json::parse(R"([
        {"command": "addApp", "bundleIdentifier": "com.example.Mail", "name": "Mail", "activationPolicy": "accessory"},
        {"command": "addSpace", "display": 1, "type": "fullscreen"},
        {"command": "setPermission", "permission": "screenRecording", "granted": true},
        {"command": "moveWindow", "window": 100, "frame": {"x": 5, "y": 6, "width": 7, "height": 8}}
    ])"));
    const int32_t pid = results[0].get<int32_t>();
    EXPECT_EQ(state.app(pid)->activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(state.displays[0].space(results[1].get<uint64_t>())->type, SpaceType::fullscreen);
    EXPECT_TRUE(state.permissions.screenRecording);
    EXPECT_EQ(state.window(100)->frame, (Rect{5, 6, 7, 8}));

    const SimState unchanged = state;
    for (const char* bad : {
             R"({"command": "teleport"})",
             R"({"window": 100})",
             R"({"command": "closeWindow", "window": 100, "force": true})",
             R"({"command": "closeWindow", "window": "100"})",
             R"({"command": "moveWindow", "window": 100, "frame": {"x": 5, "y": 6}})",
             R"({"command": "addWindow", "title": "no owner"})",
             R"({"command": "addWindow", "ownerPid": 4194305, "titel": "typo"})",
             R"({"command": "setPermission", "permission": "camera", "granted": true})",
             R"({"command": "addFault", "operation": "x", "effect": "mutate", "value": {"command": "reset"}})",
             R"({"command": "addFault", "operation": "x", "count": 0})",
             R"({"command": "copyToPasteboard"})",
             R"({"command": "copyToPasteboard", "text": "a", "items": []})",
             R"({"command": "copyToPasteboard", "items": [[{"type": "public.utf8-plain-text", "data": "not base64!"}]]})",
         }) {
        SimState copy = state;
        try {
            Commands::run(copy, json::parse(bad));
            ADD_FAILURE() << bad << " was accepted";
        } catch (const SimError& error) {
            EXPECT_EQ(error.which(), SimError::Case::invalid) << bad;
        }
    }
    EXPECT_EQ(state, unchanged);
}

TEST_F(SimStateTest, UnreadableStateIsReportedAndLeftForReviewUntilReset) {
    const auto mac = simulatedMac();
    mac.read();
    {
        std::ofstream out(mac.stateFile(), std::ios::trunc);
        out << R"({"displays": [{"id": "one"}])";
    }
    const std::string corrupt = fileBytes(mac.stateFile());
    try {
        mac.read();
        ADD_FAILURE() << "a corrupt state was read";
    } catch (const SimError& error) {
        EXPECT_EQ(error.which(), SimError::Case::corrupt);
        EXPECT_NE(std::string(error.what()).find(mac.stateFile().string()), std::string::npos);
    }
    EXPECT_THROW(mac.transact([](SimState& state) { state.permissions.accessibility = true; }), SimError);
    EXPECT_EQ(fileBytes(mac.stateFile()), corrupt);

    mac.reset();
    EXPECT_EQ(mac.read().displays.size(), 1u);
}

}  // namespace
