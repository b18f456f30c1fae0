#include <functional>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"
#include "native/SpacesRuntime/display/NativeMirrorRouteReadback.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/machine/FaultRule.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

// Display 1 mirrors the private display 2, which holds desktops 10 and 11
// (10 current); an external display 3 with desktop 30 mirrors nothing.
NativeMirrorRouteObservation mirroredRoute() {
    NativeMirrorRouteObservation route;
    route.spaces = {Space{10, 2, true}, Space{11, 2, true}, Space{30, 3, true}};
    route.online = {1, 2, 3};
    route.mirrors = {{1, 2}, {2, 0}, {3, 0}};
    route.current = {{1, 0}, {2, 10}, {3, 30}};
    return route;
}

bool unsupported(const std::function<void()>& action) {
    try {
        action();
    } catch (const NativeSpaceFailure& failure) {
        return failure == NativeSpaceFailure::Case::unsupported;
    }
    return false;
}

TEST(MirrorRouteTest, ResolveAcceptsOnlyTheMirroredPairOnOneDisplay) {
    const auto route = mirroredRoute();
    EXPECT_EQ(NativeMirrorDisplayRoute::resolve(1, 2, 2, route, route, std::nullopt), 2u);
    EXPECT_EQ(NativeMirrorDisplayRoute::resolve(1, 2, 2, route, route, 2u), 2u);
    // The pair's desktops may as well be on the physical display.
    auto onPhysical = route;
    onPhysical.spaces = {Space{10, 1, true}, Space{30, 3, true}};
    onPhysical.current = {{1, 10}, {2, 0}, {3, 30}};
    EXPECT_EQ(NativeMirrorDisplayRoute::resolve(1, 2, 2, onPhysical, onPhysical, std::nullopt), 1u);

    struct Case {
        const char* what;
        uint32_t physical = 1, virtualDisplay = 2, captured = 2;
        std::function<void(NativeMirrorRouteObservation&)> change = [](auto&) {};
        std::function<void(NativeMirrorRouteObservation&)> changeSecond = [](auto&) {};
        std::optional<uint32_t> retaining;
    };
    const Case cases[] = {
        {"the current desktop changed between the readings", 1, 2, 2, {}, [](auto& r) { r.current[2] = 11; }},
        {"a display went offline between the readings", 1, 2, 2, {}, [](auto& r) { r.online.erase(3); r.mirrors.erase(3); r.current.erase(3); }},
        {"physical 0", 0},
        {"virtual 0", 1, 0, 0},
        {"one display for both", 2, 2},
        {"another display captured", 1, 2, 3},
        {"physical offline", 1, 2, 2, [](auto& r) { r.online.erase(1); r.mirrors.erase(1); r.current.erase(1); }},
        {"a display without its mirror entry", 1, 2, 2, [](auto& r) { r.mirrors.erase(3); }},
        {"a current desktop of an offline display", 1, 2, 2, [](auto& r) { r.current[4] = 40; }},
        {"physical mirroring nothing", 1, 2, 2, [](auto& r) { r.mirrors[1] = 0; }},
        {"the private display mirroring", 1, 2, 2, [](auto& r) { r.mirrors[2] = 3; }},
        {"a second mirror of the private display", 1, 2, 2, [](auto& r) { r.mirrors[3] = 2; }},
        {"no desktops", 1, 2, 2, [](auto& r) { r.spaces.clear(); }},
        {"129 desktops", 1, 2, 2, [](auto& r) { for (uint64_t id = 100; r.spaces.size() < 129; ++id) r.spaces.push_back(Space{id, 3, true}); }},
        {"a desktop listed twice", 1, 2, 2, [](auto& r) { r.spaces.push_back(Space{30, 3, true}); }},
        {"a desktop on an offline display", 1, 2, 2, [](auto& r) { r.spaces.push_back(Space{50, 5, true}); }},
        {"the pair's desktops on both displays", 1, 2, 2, [](auto& r) { r.spaces.push_back(Space{12, 1, true}); }},
        {"the pair without a desktop", 1, 2, 2, [](auto& r) { r.spaces = {Space{30, 3, true}}; }},
        {"only fullscreen Spaces on the pair", 1, 2, 2, [](auto& r) { r.spaces[0].ordinary = false; r.spaces[1].ordinary = false; }},
        {"current desktop unknown", 1, 2, 2, [](auto& r) { r.current[2] = 0; }},
        {"current desktop of another display", 1, 2, 2, [](auto& r) { r.current[2] = 30; }},
        {"another display retained", 1, 2, 2, {}, {}, 1u},
    };
    for (const auto& c : cases) {
        auto first = mirroredRoute();
        if (c.change) c.change(first);
        auto second = first;
        if (c.changeSecond) c.changeSecond(second);
        EXPECT_TRUE(unsupported([&] { NativeMirrorDisplayRoute::resolve(c.physical, c.virtualDisplay, c.captured, first, second, c.retaining); }))
            << c.what;
        const NativeMirrorRouteReadback readback{c.physical, c.virtualDisplay, c.captured, first, second};
        EXPECT_TRUE(unsupported([&] { readback.resolvedDisplay(c.retaining); })) << c.what;
    }
}

TEST(MirrorRouteTest, ReadbackKeepsItsKeysInOrder) {
    auto second = mirroredRoute();
    second.current[2] = 11;
    const NativeMirrorRouteReadback readback{1, 2, 2, mirroredRoute(), second};
    const std::string json = platform::JsonWriter::write(readback.toJson());
    EXPECT_EQ(json.substr(0, json.find("\"first\"")), "{\"physical\":1,\"virtual\":2,\"captured\":2,");
    EXPECT_NE(json.find("\"mirrors\":[1,2,2,0,3,0],\"current\":[1,0,2,10,3,30]"), std::string::npos) << json;
    EXPECT_EQ(NativeMirrorRouteReadback::fromJson(platform::JsonFields::parse(json)), readback);
}

class MirrorRouteReadbackTest : public VantoroTest {
protected:
    static constexpr uint32_t kBuiltIn = 1;
    NativeSpaceAdapter adapter{NativeSpacePolicy::disabled, std::nullopt};

    void addFault(const std::string& operation, sim::FaultEffect effect, nlohmann::json value, uint32_t skip, uint32_t count = 1) const {
        simulatedMac().transact([&](sim::SimState& state) { state.addFault({operation, skip, count, effect, std::move(value)}); });
    }
    uint32_t connectDisplay() const {
        sim::Display display;
        display.name = "External";
        display.mode = {1920, 1080, 1920, 1080, 1};
        return simulatedMac().transact([&](sim::SimState& state) { return state.addDisplay(display); });
    }
};

TEST_F(MirrorRouteReadbackTest, OneDisplayMirroringNothing) {
    const auto desktops = simulatedMac().transact([](sim::SimState& state) { return SimScenario::spacesOf(state, kBuiltIn); });
    const auto readback = adapter.mirrorRouteReadback(kBuiltIn, 7, 8);
    EXPECT_EQ(readback.physical, kBuiltIn);
    EXPECT_EQ(readback.virtualDisplay, 7u);
    EXPECT_EQ(readback.captured, 8u);
    EXPECT_EQ(readback.first, readback.second);
    EXPECT_EQ(readback.first.spaces, adapter.rawSpaces());
    EXPECT_EQ(readback.first.online, std::set<uint32_t>{kBuiltIn});
    EXPECT_EQ(readback.first.mirrors, (std::map<uint32_t, uint32_t>{{kBuiltIn, 0}}));
    EXPECT_EQ(readback.first.current, (std::map<uint32_t, uint64_t>{{kBuiltIn, simulatedMac().read().display(kBuiltIn)->currentSpace}}));
    EXPECT_FALSE(desktops.empty());
    // Nothing mirrors a display that is not there.
    EXPECT_TRUE(unsupported([&] { readback.resolvedDisplay(std::nullopt); }));
}

TEST_F(MirrorRouteReadbackTest, TheMirroredPrivateDisplayResolves) {
    VTDesktopAdapter desktop;
    ASSERT_TRUE(runTask(desktop.adaptWithWidth(1280, 720, 2)));
    const uint32_t surface = desktop.displayID();
    const auto readback = adapter.mirrorRouteReadback(kBuiltIn, surface, surface);
    EXPECT_EQ(readback.first.mirrors.at(kBuiltIn), surface);
    EXPECT_EQ(readback.first.mirrors.at(surface), 0u);
    // The pair's Spaces are listed under the private display, whose picture both show.
    EXPECT_EQ(readback.resolvedDisplay(std::nullopt), surface);
    EXPECT_EQ(readback.resolvedDisplay(surface), surface);
    EXPECT_TRUE(unsupported([&] { readback.resolvedDisplay(kBuiltIn); }));
    desktop.close();
}

// The desktop scenario while its display mirrors the private display.
class MirroredDesktopTest : public AdapterScenarioTest {
protected:
    static constexpr uint32_t kBuiltIn = 1;
};

TEST_F(MirroredDesktopTest, SnapshotsSeeEveryWindowOnTheSpacesOfThePrivateDisplay) {
    const auto& s = scenario;
    NativeSpaceAdapter adapter{NativeSpacePolicy::disabled, std::nullopt};
    const Snapshot alone = adapter.snapshot();
    VTDesktopAdapter desktop;
    ASSERT_TRUE(runTask(desktop.adaptWithWidth(1280, 720, 2)));
    const uint32_t surface = desktop.displayID();

    const Snapshot mirrored = adapter.snapshot();
    std::set<uint64_t> listed;
    for (const auto& space : mirrored.spaces) {
        EXPECT_EQ(space.display, surface) << space.id;
        listed.insert(space.id);
    }
    for (const auto& space : alone.spaces) EXPECT_TRUE(listed.count(space.id)) << space.id << " is still listed";
    // The fullscreen Space is now one of the private display's.
    EXPECT_EQ(*mirrored.firstSpace(s.fullscreen), (Space{s.fullscreen, surface, false}));
    EXPECT_EQ(mirrored.membership, alone.membership);
    for (const auto& [window, spaces] : mirrored.membership) {
        for (uint64_t space : spaces) EXPECT_TRUE(listed.count(space)) << window.id << " on " << space;
    }
    EXPECT_EQ(adapter.currentSpace(surface), s.d1) << "the desktop on screen stays current";
    const auto observation = adapter.rawObservation({s.editorWindow(s.first)});
    EXPECT_EQ(observation.spaces, mirrored.spaces);
    EXPECT_EQ(adapter.mirrorRouteReadback(kBuiltIn, surface, surface).resolvedDisplay(surface), surface);

    // Given back, the display lists its own Spaces again.
    ASSERT_TRUE(desktop.closeChecked());
    EXPECT_EQ(adapter.snapshot(), alone);
}

TEST_F(MirrorRouteReadbackTest, ADisplayListThatChangesOrOverflowsIsRefused) {
    const uint32_t external = connectDisplay();
    // Calls 1 and 2 are the Spaces reading's; the display goes offline between the next two.
    addFault("onlineDisplayList", sim::FaultEffect::mutate, nlohmann::json::array({{{"command", "removeDisplay"}, {"display", external}}}), 3);
    EXPECT_TRUE(unsupported([&] { adapter.mirrorRouteObservation(); }));

    std::vector<uint32_t> seventeen;
    for (uint32_t id = 1; id <= 17; ++id) seventeen.push_back(id);
    addFault("onlineDisplayList", sim::FaultEffect::returnValue, seventeen, 2);
    EXPECT_TRUE(unsupported([&] { adapter.mirrorRouteObservation(); }));
    addFault("onlineDisplayList", sim::FaultEffect::returnValue, nlohmann::json::array(), 2);
    EXPECT_TRUE(unsupported([&] { adapter.mirrorRouteObservation(); }));
    addFault("onlineDisplayList", sim::FaultEffect::fail, nullptr, 2);
    EXPECT_TRUE(unsupported([&] { adapter.mirrorRouteObservation(); }));
    // A list that names a display twice, on both calls.
    addFault("onlineDisplayList", sim::FaultEffect::returnValue, std::vector<uint32_t>{kBuiltIn, kBuiltIn}, 2, 2);
    EXPECT_TRUE(unsupported([&] { adapter.mirrorRouteObservation(); }));
    EXPECT_NO_THROW(adapter.mirrorRouteObservation());
}

TEST_F(MirrorRouteReadbackTest, ReadingsThatDifferAreBothReturnedAndTheRouteRefused) {
    const auto desktops = simulatedMac().transact([](sim::SimState& state) {
        auto spaces = SimScenario::spacesOf(state, kBuiltIn);
        state.setCurrentSpace(kBuiltIn, spaces[0]);
        return spaces;
    });
    ASSERT_GE(desktops.size(), 2u);
    // The first call of the second reading switches the desktop.
    addFault("onlineDisplayList", sim::FaultEffect::mutate,
             nlohmann::json::array({{{"command", "setCurrentSpace"}, {"display", kBuiltIn}, {"space", desktops[1]}}}), 4);
    const auto readback = adapter.mirrorRouteReadback(kBuiltIn, 2, 2);
    EXPECT_EQ(readback.first.current.at(kBuiltIn), desktops[0]);
    EXPECT_EQ(readback.second.current.at(kBuiltIn), desktops[1]);
    EXPECT_TRUE(unsupported([&] { readback.resolvedDisplay(std::nullopt); }));
}

}  // namespace
