#include <algorithm>

#include "native/SpacesRuntime/fullscreen/NativeDisplayOnlyCleanupIdentity.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "tests/spaces/fullscreen/MirroredFullscreenScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using sim::FaultEffect;
using Source = NativeFullscreenCaptureSource;
using Identity = NativeDisplayOnlyCleanupIdentity;
using Navigation = NativeFullscreenCleanupNavigation;

namespace {

class CleanupNavigationTest : public MirroredFullscreenTest {
protected:
    Navigation navigation() { return Source::captureCleanupNavigation(s.source(), kPhysical, surface); }
    // The physical display shows its own Spaces again; the private display
    // stays online with its one empty desktop.
    void split() {
        change([&](sim::SimState& state) { state.configureDisplays({{kPhysical, 0, {}, {}}}); });
    }
    uint64_t surfaceDesktop() {
        return simulatedMac().transact([&](sim::SimState& state) { return SimScenario::spacesOf(state, surface).front(); });
    }
    // The source as it is once its fullscreen Space is gone: its window back
    // on the first desktop, which is current.
    NativeFullscreenSource leftFullscreen() {
        change([&](sim::SimState& state) {
            state.moveWindowToSpace(s.window, s.desktop);
            state.setCurrentSpace(surface, s.desktop);
        });
        auto source = s.source();
        source.space = kVanished;
        return source;
    }
};

TEST_F(CleanupNavigationTest, TheSourceInFrontOnItsSpaceReturnsTheSource) {
    const Navigation found = navigation();
    EXPECT_EQ(found, (Navigation{s.space, s.player, s.birth, true}));
    EXPECT_EQ(failureOf([&] { Source::checkDisplayOnlyNavigation(s.source(), found, kPhysical, surface); }), changed)
        << "a navigation that returns the source is not display-only";
}

TEST_F(CleanupNavigationTest, AnotherAppInFrontOnTheSourceSpaceIsDisplayOnly) {
    const int32_t other = activateOther();
    const Navigation found = navigation();
    EXPECT_EQ(found.space, s.space);
    EXPECT_EQ(found.pid, other);
    EXPECT_FALSE(found.returnsOriginalSource);
    EXPECT_NO_THROW(Source::checkDisplayOnlyNavigation(s.source(), found, kPhysical, surface));
    // The same-Space admission takes it; the frame comes from numbers alone.
    fault("axAttribute", FaultEffect::fail, nullptr, 0, 100);
    EXPECT_EQ(Source::displayOnlyCleanupFrame(s.source(), found), (Rect{0, 0, 1512, 982}));
    const auto rules = simulatedMac().transact([](sim::SimState& state) { return state.faults; });
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.front().count, 100u) << "no accessibility request";

    // On another desktop with that app in front, the plain admission takes it.
    showDesktop();
    const Navigation elsewhere = navigation();
    EXPECT_EQ(elsewhere, (Navigation{s.desktop, other, elsewhere.epoch, false}));
    EXPECT_EQ(Source::displayOnlyCleanupFrame(s.source(), elsewhere), (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(failureOf([&] { Source::checkDisplayOnlyNavigation(s.source(), found, kPhysical, surface); }), changed)
        << "the display no longer stands where the first navigation was taken";
}

TEST_F(CleanupNavigationTest, TheLoginWindowOrAForegroundThatChangesIsAChange) {
    activateOther();
    const Navigation found = navigation();
    // The second question about the front app names another process.
    fault("frontmostApplication", FaultEffect::returnValue, {{"pid", s.player}}, 1);
    EXPECT_EQ(failureOf([&] { navigation(); }), changed);
    EXPECT_NO_THROW(Source::checkDisplayOnlyNavigation(s.source(), found, kPhysical, surface));

    lockScreen();
    EXPECT_EQ(failureOf([&] { navigation(); }), changed);
    EXPECT_EQ(failureOf([&] { Source::checkDisplayOnlyNavigation(s.source(), found, kPhysical, surface); }), changed);
}

TEST_F(CleanupNavigationTest, ANavigationReturningTheSourceIsRefusedBeforeAnythingIsRead) {
    fault("managedDisplaySpaces", FaultEffect::fail, nullptr, 0, 100);
    fault("frontmostApplication", FaultEffect::fail, nullptr, 0, 100);
    EXPECT_EQ(
        failureOf([&] {
            Source::checkDisplayOnlyNavigation(s.source(), Navigation{s.space, s.player, s.birth, true}, kPhysical, surface);
        }),
        changed);
    EXPECT_TRUE(untouched("managedDisplaySpaces"));
    const auto rules = simulatedMac().transact([](sim::SimState& state) { return state.faults; });
    for (const auto& rule : rules) EXPECT_EQ(rule.count, 100u) << rule.operation;
}

TEST_F(CleanupNavigationTest, AnEmptySurfaceIsUnoccupiedUntilAWindowOrFullscreenSpaceIsOnIt) {
    const int32_t other = activateOther();
    showDesktop();
    const Navigation found = navigation();
    split();
    EXPECT_NO_THROW(Source::requireUnoccupiedCleanupSurface(s.source(), found, kPhysical, surface));

    // Still mirrored, the pair's Spaces are all on the surface.
    change([&](sim::SimState& state) { state.configureDisplays({{kPhysical, surface, {}, {}}}); });
    EXPECT_EQ(failureOf([&] { Source::requireUnoccupiedCleanupSurface(s.source(), found, kPhysical, surface); }), changed);
    split();

    // A layer-0 row without bounds cannot be read; a higher layer's can be passed over.
    fault("onScreenWindowList", FaultEffect::returnValue,
          json::array({{{"kCGWindowNumber", 5}, {"kCGWindowOwnerPID", other}, {"kCGWindowLayer", 25}}}));
    EXPECT_NO_THROW(Source::requireUnoccupiedCleanupSurface(s.source(), found, kPhysical, surface));
    fault("onScreenWindowList", FaultEffect::returnValue,
          json::array({{{"kCGWindowNumber", 5}, {"kCGWindowOwnerPID", other}, {"kCGWindowLayer", 0}}}));
    EXPECT_EQ(failureOf([&] { Source::requireUnoccupiedCleanupSurface(s.source(), found, kPhysical, surface); }), unavailable);

    openWindow(other, {surfaceDesktop()});
    EXPECT_EQ(failureOf([&] { Source::requireUnoccupiedCleanupSurface(s.source(), found, kPhysical, surface); }), changed);
}

TEST_F(CleanupNavigationTest, TheSurfaceRuleRefusesAnythingThatLivesOnTheSurface) {
    // Physical display 1 with desktop 10 and fullscreen Space 11; surface 2 with desktop 20 at x 2000.
    const Window onPhysical{100, 50, 7}, onSurface{101, 51, 8}, unknown{102, 52, 9};
    const auto observation = [](std::vector<Space> spaces, std::vector<RawSpaceWindow> windows) {
        return RawSpaceObservation::make(std::move(spaces), std::move(windows), std::nullopt, std::nullopt, true);
    };
    const std::vector<Space> spaces{Space{10, 1, true}, Space{11, 1, false}, Space{20, 2, true}};
    const Rect bounds{2000, 0, 1280, 720};
    const auto standing = observation(spaces, {{onPhysical, {10}}});
    const Identity::VisibleWindow over{onPhysical, Rect{1900, 0, 400, 300}};
    EXPECT_NO_THROW(Identity::requireUnoccupiedSurface(standing, 1, 2, bounds, {over}));

    struct Case {
        const char* what;
        RawSpaceObservation observation;
        std::vector<Identity::VisibleWindow> visible;
        uint32_t physical = 1, surface = 2;
        Rect bounds{2000, 0, 1280, 720};
    };
    auto onePass = standing;
    onePass.twoCompletePasses = false;
    const Case cases[] = {
        {"a fullscreen Space on the surface", observation({Space{10, 1, true}, Space{20, 2, true}, Space{21, 2, false}}, {}), {}},
        {"a window on a surface desktop", observation(spaces, {{onSurface, {20}}}), {}},
        {"a visible window over the surface that no Space holds", standing, {{unknown, Rect{2100, 10, 100, 100}}}},
        {"a visible window over the surface on a surface desktop", observation(spaces, {{onPhysical, {10, 20}}}), {over}},
        {"the same window number twice", standing, {over, over}},
        {"a visible window without size", standing, {{onPhysical, Rect{0, 0, 0, 10}}}},
        {"one pass", onePass, {}},
        {"no desktop on the physical display", observation({Space{20, 2, true}}, {}), {}},
        {"one display for both", standing, {}, 2, 2},
        {"empty surface bounds", standing, {}, 1, 2, Rect{2000, 0, 0, 720}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            failureOf([&] { Identity::requireUnoccupiedSurface(c.observation, c.physical, c.surface, c.bounds, c.visible); }),
            changed)
            << c.what;
    }
    // A window beside the surface is not its concern.
    EXPECT_NO_THROW(Identity::requireUnoccupiedSurface(standing, 1, 2, bounds, {{unknown, Rect{0, 0, 100, 100}}}));
}

TEST_F(CleanupNavigationTest, TheFourAdmissionsEachTakeTheirOwnCase) {
    const NativeFullscreenSource source{Window{100, 50, 7}, 11};
    const Snapshot standing{{Space{10, 1, true}, Space{11, 1, false}}, {{source.window, {11}}, {Window{101, 60, 8}, {10}}}};
    const Snapshot vanished{{Space{10, 1, true}}, {{source.window, {10}}, {Window{101, 60, 8}, {10}}}};
    const Navigation elsewhere{10, 60, 8, false}, sameSpace{11, 60, 8, false}, ownApp{10, 50, 7, false};
    using Admission = void (*)(const NativeFullscreenSource&, const Navigation&, const Snapshot&, const Snapshot&);
    const auto admits = [&](Admission admission, const Navigation& navigation, const Snapshot& before, const Snapshot& after) {
        return !failureOf([&] { admission(source, navigation, before, after); });
    };

    EXPECT_TRUE(admits(&Identity::admit, elsewhere, standing, standing));
    EXPECT_FALSE(admits(&Identity::admit, sameSpace, standing, standing));
    EXPECT_FALSE(admits(&Identity::admit, Navigation{10, 60, 8, true}, standing, standing)) << "returns the source";
    EXPECT_FALSE(admits(&Identity::admit, Navigation{10, 60, 0, false}, standing, standing)) << "no start time";
    EXPECT_FALSE(admits(&Identity::admit, elsewhere, standing, vanished)) << "the Spaces changed during the read";
    auto shared = standing;
    shared.membership[Window{102, 61, 9}] = {11};
    EXPECT_FALSE(admits(&Identity::admit, elsewhere, shared, shared)) << "another process on the source Space";

    EXPECT_TRUE(admits(&Identity::admitSameSpaceForeground, sameSpace, standing, standing));
    EXPECT_FALSE(admits(&Identity::admitSameSpaceForeground, Navigation{11, 50, 7, false}, standing, standing))
        << "the source's own process in front";
    EXPECT_FALSE(admits(&Identity::admitSameSpaceForeground, elsewhere, standing, standing));

    EXPECT_TRUE(admits(&Identity::admitVanishedSourceSpace, ownApp, vanished, vanished));
    auto reordered = vanished;
    reordered.spaces.push_back(Space{12, 1, true});
    auto reorderedAfter = reordered;
    std::reverse(reorderedAfter.spaces.begin(), reorderedAfter.spaces.end());
    reorderedAfter.membership.erase(Window{101, 60, 8});
    EXPECT_TRUE(admits(&Identity::admitVanishedSourceSpace, ownApp, reordered, reorderedAfter))
        << "Space order and windows that left do not count";
    auto moved = vanished;
    moved.membership[Window{101, 60, 8}] = {12};
    moved.spaces.push_back(Space{12, 1, true});
    EXPECT_FALSE(admits(&Identity::admitVanishedSourceSpace, ownApp, reordered, moved)) << "a window moved";
    EXPECT_FALSE(admits(&Identity::admitVanishedSourceSpace, ownApp, standing, standing)) << "the source Space stands";
    auto impostor = vanished;
    impostor.membership[Window{100, 50, 8}] = {10};
    EXPECT_FALSE(admits(&Identity::admitVanishedSourceSpace, ownApp, impostor, impostor))
        << "the source's number under another process start";

    EXPECT_TRUE(admits(&Identity::admitNormalizedSourceLoss, ownApp, vanished, vanished));
    EXPECT_FALSE(admits(&Identity::admitNormalizedSourceLoss, ownApp, reordered, reorderedAfter)) << "not identical";
    auto elsewhereDesktop = vanished;
    elsewhereDesktop.membership[source.window] = {12};
    elsewhereDesktop.spaces.push_back(Space{12, 1, true});
    EXPECT_FALSE(admits(&Identity::admitNormalizedSourceLoss, ownApp, elsewhereDesktop, elsewhereDesktop))
        << "the source window on another desktop";
    const Snapshot landedOnFullscreen{{Space{10, 1, false}}, {{source.window, {10}}}};
    EXPECT_FALSE(admits(&Identity::admitNormalizedSourceLoss, ownApp, landedOnFullscreen, landedOnFullscreen));
}

TEST_F(CleanupNavigationTest, ASourceThatLeftFullscreenGivesTheNormalizedNavigation) {
    const auto source = leftFullscreen();
    const Navigation found = Source::normalizedSourceLossNavigation(source, kPhysical, surface);
    EXPECT_EQ(found, (Navigation{s.desktop, s.player, s.birth, false}));

    // Its process restarted: the source is not the same app any more.
    change([&](sim::SimState& state) { state.rebirthProcess(s.player); });
    EXPECT_EQ(failureOf([&] { Source::normalizedSourceLossNavigation(source, kPhysical, surface); }), changed);
}

TEST_F(CleanupNavigationTest, AVanishedSourceSpaceObservesTheDisplayAlone) {
    const auto source = leftFullscreen();
    const Navigation found = Source::captureCleanupNavigation(source, kPhysical, surface);
    const auto observation = Source::vanishedSourceDisplayObservation(source, found, surface);
    EXPECT_EQ(observation, (NativeFullscreenObservation{source, Rect{}, Rect{0, 0, 1512, 982}, false, false}));
    fault("displayBounds", FaultEffect::fail, nullptr, 0, 10);
    EXPECT_EQ(failureOf([&] { Source::vanishedSourceDisplayObservation(source, found, surface); }), unavailable);
}

}  // namespace
