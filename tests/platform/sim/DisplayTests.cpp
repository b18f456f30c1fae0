#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/mac/DisplayConfiguration.h"
#include "platform/mac/DisplayServices.h"
#include "platform/process/LinuxProcessTable.h"
#include "platform/mac/WindowServer.h"
#include "platform/sim/MissionControlTree.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/platform/sim/BuiltInDisplay.h"
#include "tests/support/SimTool.h"
#include "tests/support/VantoroTest.h"

using nlohmann::json;
using namespace vantoro::sim;
using vantoro::platform::DisplayConfiguration;
using vantoro::platform::DisplayConfigureOption;
using vantoro::platform::DisplayError;
using vantoro::platform::DisplayMode;
using vantoro::platform::Rect;
namespace Displays = vantoro::platform::DisplayServices;
using vantoro::testing::kBuiltIn;
using vantoro::testing::runSimTool;

namespace {

class DisplayTest : public vantoro::testing::VantoroTest {
protected:
    SimState machine() const { return simulatedMac().read(); }

    uint32_t connect(DisplayMode mode, std::optional<VirtualDisplayInfo> info = std::nullopt) const {
        Display display;
        display.mode = mode;
        display.virtualDisplay = info;
        return simulatedMac().transact([&](SimState& state) { return state.addDisplay(display); });
    }

    // One configuration made of `steps`, completed.
    template <typename Steps>
    DisplayError configure(Steps steps) const {
        DisplayConfiguration configuration;
        EXPECT_EQ(configuration.begin(), DisplayError::success);
        if (const DisplayError error = steps(configuration); error != DisplayError::success) {
            configuration.cancel();
            return error;
        }
        return configuration.complete(DisplayConfigureOption::forAppOnly);
    }
};

TEST_F(DisplayTest, MirroringMovesTheMainDisplayAndDisplaysNeverOverlap) {
    const uint32_t external = connect({1920, 1080, 1920, 1080, 1});
    EXPECT_EQ(Displays::bounds(external), (Rect{1512, 0, 1920, 1080}));
    EXPECT_FALSE(Displays::isInMirrorSet(kBuiltIn));

    // The display placed at the origin becomes main; its mirror takes its bounds.
    ASSERT_EQ(configure([&](DisplayConfiguration& c) {
                  const DisplayError placed = c.configureOrigin(external, 0, 0);
                  return placed != DisplayError::success ? placed : c.configureMirror(kBuiltIn, external);
              }),
              DisplayError::success);
    EXPECT_EQ(Displays::mainDisplayID(), external);
    EXPECT_EQ(Displays::mirrorsDisplay(kBuiltIn), external);
    EXPECT_EQ(Displays::mirrorsDisplay(external), 0u);
    EXPECT_TRUE(Displays::isInMirrorSet(kBuiltIn));
    EXPECT_TRUE(Displays::isInMirrorSet(external));
    EXPECT_EQ(Displays::bounds(kBuiltIn), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(Displays::currentMode(kBuiltIn), (DisplayMode{1512, 982, 3024, 1964, 1}));

    // Back at the origin on its own, the built-in display is main and pushes the other right.
    ASSERT_EQ(configure([&](DisplayConfiguration& c) {
                  const DisplayError mirror = c.configureMirror(kBuiltIn, 0);
                  return mirror != DisplayError::success ? mirror : c.configureOrigin(kBuiltIn, 0, 0);
              }),
              DisplayError::success);
    EXPECT_EQ(Displays::mainDisplayID(), kBuiltIn);
    EXPECT_EQ(Displays::bounds(kBuiltIn), (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(Displays::bounds(external), (Rect{1512, 0, 1920, 1080}));

    // A mode change resizes the bounds; the duplicate low-resolution mode is listed only on request.
    const DisplayMode smaller{1352, 878, 2704, 1756, 2};
    ASSERT_EQ(configure([&](DisplayConfiguration& c) { return c.configureMode(kBuiltIn, smaller); }),
              DisplayError::success);
    EXPECT_EQ(Displays::bounds(kBuiltIn), (Rect{0, 0, 1352, 878}));
    EXPECT_EQ(Displays::allModes(kBuiltIn, false).size(), 4u);
    EXPECT_EQ(Displays::allModes(kBuiltIn, true).size(), 5u);
    EXPECT_EQ(Displays::allModes(kBuiltIn, true).back(), (DisplayMode{1512, 982, 1512, 982, 5}));
}

TEST_F(DisplayTest, RefusedConfigurationsChangeNothing) {
    const uint32_t external = connect({1920, 1080, 1920, 1080, 1});
    const uint32_t third = connect({800, 600, 800, 600, 1});
    simulatedMac().transact([&](SimState& state) { state.configureDisplays({{third, external, {}, {}}}); });
    const SimState before = machine();
    struct Case {
        const char* name;
        std::function<DisplayError(DisplayConfiguration&)> steps;
        DisplayError expected;
    };
    const std::vector<Case> cases{
        {"a mode the display does not list",
         [&](DisplayConfiguration& c) { return c.configureMode(kBuiltIn, {1000, 1000, 2000, 2000, 1}); },
         DisplayError::illegalArgument},
        {"a display mirroring itself", [&](DisplayConfiguration& c) { return c.configureMirror(kBuiltIn, kBuiltIn); },
         DisplayError::illegalArgument},
        {"a mirror of a mirror", [&](DisplayConfiguration& c) { return c.configureMirror(kBuiltIn, third); },
         DisplayError::illegalArgument},
        {"a display that is not online", [&](DisplayConfiguration& c) { return c.configureOrigin(99, 0, 0); },
         DisplayError::illegalArgument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(configure(c.steps), c.expected);
        EXPECT_EQ(machine(), before);
    }

    const auto moveExternal = [&](DisplayConfiguration& c) { return c.configureOrigin(external, 5000, 0); };
    simulatedMac().transact([](SimState& state) {
        state.addFault({"configureDisplayOrigin", 0, 1, FaultEffect::fail, 1001});
        state.addFault({"completeDisplayConfiguration", 0, 1, FaultEffect::fail, nullptr});
        state.addFault({"completeDisplayConfiguration", 0, 1, FaultEffect::returnValue, 0});
    });
    EXPECT_EQ(configure(moveExternal), DisplayError::illegalArgument);
    EXPECT_EQ(configure(moveExternal), DisplayError::failure);
    EXPECT_EQ(configure(moveExternal), DisplayError::success) << "reported, but nothing was done";
    EXPECT_EQ(machine().displays, before.displays);
    DisplayConfiguration cancelled;
    ASSERT_EQ(cancelled.begin(), DisplayError::success);
    ASSERT_EQ(moveExternal(cancelled), DisplayError::success);
    EXPECT_EQ(cancelled.cancel(), DisplayError::success);
    EXPECT_EQ(cancelled.complete(DisplayConfigureOption::forAppOnly), DisplayError::illegalArgument);
    EXPECT_EQ(machine().displays, before.displays);
    EXPECT_EQ(configure(moveExternal), DisplayError::success);
    EXPECT_EQ(Displays::bounds(external)->x, 5000);
}

TEST_F(DisplayTest, RemovingADisplayMovesItsWindowsAndEndsMirrorsOfIt) {
    const uint32_t external = connect({1920, 1080, 1920, 1080, 1});
    const auto mac = simulatedMac();
    const uint32_t window = mac.transact([&](SimState& state) {
        state.configureDisplays({{external, {}, std::pair(0, 0), {}}, {kBuiltIn, external, {}, {}}});
        Window shown;
        shown.ownerPid = state.apps.front().pid;
        shown.spaces = {state.display(external)->currentSpace};
        return state.addWindow(shown);
    });
    ASSERT_TRUE(machine().display(external)->isMain);

    mac.transact([&](SimState& state) { state.removeDisplay(external); });
    const SimState after = machine();
    const Display& builtIn = *after.display(kBuiltIn);
    EXPECT_TRUE(builtIn.isMain);
    EXPECT_FALSE(builtIn.mirrorOf);
    EXPECT_EQ(builtIn.bounds, (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(after.window(window)->spaces, std::set<uint64_t>{builtIn.currentSpace});
    EXPECT_TRUE(after.window(window)->onScreen);
    EXPECT_THROW(mac.transact([](SimState& state) { state.removeDisplay(kBuiltIn); }), SimError);
}

// The window server's managed-display list as display UUID -> (Space ids, current Space).
std::map<std::string, std::pair<std::vector<uint64_t>, uint64_t>> managedSpaces() {
    std::map<std::string, std::pair<std::vector<uint64_t>, uint64_t>> listed;
    const auto entries = vantoro::platform::WindowServer::copyManagedDisplaySpaces(0);
    for (const auto& entry : entries.value()) {
        auto& [spaces, current] = listed[entry.at("Display Identifier").get<std::string>()];
        for (const auto& space : entry.at("Spaces")) spaces.push_back(space.at("ManagedSpaceID").get<uint64_t>());
        current = entry.at("Current Space").at("ManagedSpaceID").get<uint64_t>();
    }
    return listed;
}

TEST_F(DisplayTest, AMirroredPairShowsOneSetOfSpacesHoldingEveryWindow) {
    const uint32_t external = connect({1920, 1080, 1920, 1080, 1});
    const auto mac = simulatedMac();
    const SimState before = machine();
    const Display& builtInBefore = *before.display(kBuiltIn);
    const Display& externalBefore = *before.display(external);
    ASSERT_EQ(builtInBefore.spaces.size(), 2u);
    const uint64_t own = externalBefore.currentSpace, first = builtInBefore.spaces[0].id, second = builtInBefore.spaces[1].id;
    ASSERT_EQ(builtInBefore.currentSpace, first);
    const auto shownWindows = [&] {
        std::set<uint32_t> shown;
        for (const auto& window : machine().windows) {
            if (window.onScreen) shown.insert(window.number);
        }
        return shown;
    };
    const std::set<uint32_t> shownBefore = shownWindows();
    ASSERT_FALSE(shownBefore.empty());

    // The built-in display, main, starts mirroring the external one: the pair
    // is listed once, under the display whose picture it shows, with every
    // Space of both, and the desktop the user was looking at stays current.
    ASSERT_EQ(configure([&](DisplayConfiguration& c) { return c.configureMirror(kBuiltIn, external); }), DisplayError::success);
    const std::string externalUUID = externalBefore.uuid;
    EXPECT_EQ(managedSpaces(), (std::map<std::string, std::pair<std::vector<uint64_t>, uint64_t>>{
                                   {externalUUID, {{own, first, second}, first}}}));
    EXPECT_EQ(vantoro::platform::WindowServer::managedDisplayGetCurrentSpace(0, externalUUID), first);
    EXPECT_EQ(vantoro::platform::WindowServer::managedDisplayGetCurrentSpace(0, builtInBefore.uuid), 0u)
        << "a mirroring display shows no Space of its own";
    EXPECT_EQ(shownWindows(), shownBefore);
    for (const auto& window : machine().windows) {
        for (uint64_t space : window.spaces) {
            EXPECT_TRUE(space == own || space == first || space == second) << window.number << " on " << space;
        }
    }
    // Mission Control draws the pair as one row of all its Spaces.
    SimState overview = machine();
    overview.missionControl.shown = true;
    const auto row = MissionControlTree::attribute(overview, "mc.spaces.list/" + std::to_string(external), "AXChildren");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value, json::array({MissionControlTree::element("mc.space/" + std::to_string(own)),
                                       MissionControlTree::element("mc.space/" + std::to_string(first)),
                                       MissionControlTree::element("mc.space/" + std::to_string(second))}));
    EXPECT_FALSE(MissionControlTree::exists(overview, "mc.display/" + std::to_string(kBuiltIn)));
    // Any Space of the pair can be shown; the mirroring display has none to show.
    mac.transact([&](SimState& state) { state.setCurrentSpace(external, second); });
    EXPECT_EQ(managedSpaces().at(externalUUID).second, second);
    EXPECT_THROW(mac.transact([&](SimState& state) { state.setCurrentSpace(kBuiltIn, first); }), SimError);

    // Mirroring ends: each display lists its own Spaces again, and the built-in
    // display keeps showing the desktop the pair showed.
    ASSERT_EQ(configure([&](DisplayConfiguration& c) { return c.configureMirror(kBuiltIn, 0); }), DisplayError::success);
    EXPECT_EQ(managedSpaces(), (std::map<std::string, std::pair<std::vector<uint64_t>, uint64_t>>{
                                   {builtInBefore.uuid, {{first, second}, second}}, {externalUUID, {{own}, own}}}));

    // The mirrored display goes away: its mirror takes the pair's current desktop back.
    mac.transact([&](SimState& state) {
        state.setCurrentSpace(kBuiltIn, first);
        state.configureDisplays({{kBuiltIn, external, {}, {}}});
        state.setCurrentSpace(external, second);
        state.removeDisplay(external);
    });
    EXPECT_EQ(managedSpaces(), (std::map<std::string, std::pair<std::vector<uint64_t>, uint64_t>>{
                                   {builtInBefore.uuid, {{first, second}, second}}}));
}

// Runs one display configuration in a child process, which then ends.
DisplayError configureInChild(uint32_t external, DisplayConfigureOption option) {
    const pid_t child = fork();
    if (child == 0) {
        DisplayConfiguration configuration;
        bool done = configuration.begin() == DisplayError::success &&
                    configuration.configureMirror(kBuiltIn, external) == DisplayError::success &&
                    configuration.configureMode(kBuiltIn, {1352, 878, 2704, 1756, 2}) == DisplayError::success;
        done = done && configuration.complete(option) == DisplayError::success;
        _exit(done ? 0 : 1);
    }
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child) return DisplayError::failure;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? DisplayError::success : DisplayError::failure;
}

TEST_F(DisplayTest, AConfigurationForTheAppsLifetimeEndsWithTheProcessThatMadeIt) {
    const uint32_t external = connect({1920, 1080, 1920, 1080, 1});
    const SimState before = machine();
    struct Case {
        const char* name;
        DisplayConfigureOption option;
        bool lasts;
    };
    const Case cases[] = {
        {"for the app's lifetime", DisplayConfigureOption::forAppOnly, false},
        {"for the session", DisplayConfigureOption::forSession, true},
        {"permanently", DisplayConfigureOption::permanently, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(configureInChild(external, c.option), DisplayError::success);
        const SimState after = machine();
        if (c.lasts) {
            EXPECT_EQ(after.display(kBuiltIn)->mirrorOf, external);
            EXPECT_EQ(after.display(kBuiltIn)->mode.modeID, 2);
            simulatedMac().transact([&](SimState& state) { state.displays = before.displays; });
        } else {
            EXPECT_EQ(after.displays, before.displays);
        }
    }
    // A change for this process's lifetime holds while it runs.
    ASSERT_EQ(configure([&](DisplayConfiguration& c) { return c.configureMirror(kBuiltIn, external); }), DisplayError::success);
    EXPECT_EQ(machine().display(kBuiltIn)->mirrorOf, external);
}

TEST_F(DisplayTest, AVirtualDisplayGoesAwayWithTheProcessThatCreatedIt) {
    QProcess child;
    child.start("sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted());
    const auto pid = static_cast<int32_t>(child.processId());
    const auto entry = vantoro::platform::LinuxProcessTable().info(pid);
    ASSERT_TRUE(entry);
    const uint32_t owned = connect({1280, 720, 1280, 720, 1}, VirtualDisplayInfo{pid, entry->birth, 3840, 3840});
    // A display whose owner's pid now names another process goes too.
    const uint32_t stale = connect({1280, 720, 1280, 720, 1}, VirtualDisplayInfo{pid, entry->birth - 1, 3840, 3840});
    EXPECT_TRUE(machine().display(owned));
    EXPECT_FALSE(machine().display(stale));

    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_FALSE(machine().display(owned));
    EXPECT_EQ(machine().displays.size(), 1u);

    // The same for a simulated process, within the change that ends it.
    const auto mac = simulatedMac();
    const int32_t app = mac.transact([](SimState& state) { return state.addApp({0, 0, "com.example.Mirror", "Mirror"}); });
    const uint64_t birth = machine().app(app)->birth;
    const uint32_t simulated = connect({1280, 720, 1280, 720, 1}, VirtualDisplayInfo{app, birth, 3840, 3840});
    EXPECT_TRUE(machine().display(simulated));
    mac.transact([&](SimState& state) {
        state.endProcess(app);
        EXPECT_FALSE(state.display(simulated));
    });
}

TEST_F(DisplayTest, DisplaysKeepTheirModesAndIdentityThroughJson) {
    Display display;
    display.id = 4;
    display.uuid = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
    display.name = "Vantoro Private Display";
    display.vendorID = 0x5654;
    display.productID = 1;
    display.serial = 0x565401;
    display.mode = {640, 360, 1280, 720, 1};
    display.modes = {display.mode, {640, 360, 640, 360, 2}};
    display.virtualDisplay = VirtualDisplayInfo{4194400, 17, 3840, 3840, true, 120};
    const json written = display;
    EXPECT_EQ(written.get<Display>(), display);
    EXPECT_FALSE(json(Display{}).contains("virtualDisplay"));

    // A display stored before displays listed their modes offers its current one.
    json old = written;
    old.erase("modes");
    EXPECT_EQ(old.get<Display>().modes, std::vector<DisplayMode>{display.mode});
}

TEST_F(DisplayTest, ToolConnectsConfiguresAndRemovesDisplays) {
    const auto added = runSimTool({"add-display", "1920x1080", "--scale", "2", "--vendor", "22100", "--serial", "5"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const uint32_t external = static_cast<uint32_t>(std::stoul(added.out));
    const Display connected = *machine().display(external);
    EXPECT_EQ(connected.mode, (DisplayMode{1920, 1080, 3840, 2160, 1}));
    EXPECT_EQ(connected.vendorID, 22100u);
    EXPECT_EQ(connected.serial, 5u);

    const auto mirrored = runSimTool({"configure-display", "1", "--mirror-of", QString::number(external)});
    ASSERT_EQ(mirrored.exitCode, 0) << mirrored.err;
    EXPECT_EQ(machine().display(kBuiltIn)->mirrorOf, external);
    EXPECT_NE(runSimTool({"show"}).out.find("mirrors display " + std::to_string(external)), std::string::npos);

    EXPECT_EQ(runSimTool({"configure-display", "1", "--mode", "99"}).exitCode, 1);
    EXPECT_EQ(runSimTool({"configure-display", "1", "--mirror-of", "1"}).exitCode, 2);
    EXPECT_EQ(runSimTool({"add-display", "1920by1080"}).exitCode, 2);
    EXPECT_EQ(runSimTool({"configure-display", "1", "--origin", "3"}).exitCode, 2);
    EXPECT_EQ(machine().display(kBuiltIn)->mirrorOf, external);

    ASSERT_EQ(runSimTool({"remove-display", QString::number(external)}).exitCode, 0);
    EXPECT_FALSE(machine().display(kBuiltIn)->mirrorOf);
    EXPECT_EQ(runSimTool({"remove-display", "1"}).exitCode, 2);
}

}  // namespace
