#include <algorithm>
#include <cmath>
#include <limits>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "tests/spaces/fullscreen/MirroredFullscreenScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using sim::FaultEffect;
using Source = NativeFullscreenCaptureSource;
using Proof = NativeFullscreenReadinessProof;

namespace {

class StartupReadinessTest : public MirroredFullscreenTest {};

TEST_F(StartupReadinessTest, TheMirroredPairCarriesTheSourceSpace) {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const auto route = adapter.mirrorRouteReadback(kPhysical, surface, surface);
    EXPECT_EQ(route.resolvedDisplay(surface), surface);
    EXPECT_EQ(route.first.current.at(surface), s.space);
}

TEST_F(StartupReadinessTest, TwoProofsAgreeWhileWindowsComeAndGoElsewhere) {
    const Proof first = Source::startupReadinessProof(s.source(), displays(), std::nullopt);
    EXPECT_TRUE(Proof::sameReadiness(first, Source::startupReadinessProof(s.source(), displays(), std::nullopt)));

    // A window opens on another Space between the two proofs.
    const int32_t other = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Other"); });
    openWindow(other, {s.desktop});
    const Proof later = Source::startupReadinessProof(s.source(), displays(), std::nullopt);
    EXPECT_EQ(later.snapshot().membership.size(), first.snapshot().membership.size() + 1);
    EXPECT_TRUE(Proof::sameReadiness(first, later));
    EXPECT_TRUE(Proof::sameReadiness(later, first));
    EXPECT_TRUE(Proof::sameReadiness(later, Source::readinessProof(s.source(), displays())));

    // The route's current Space changes: the next proof refuses.
    showDesktop();
    EXPECT_EQ(failureOf([&] { Source::startupReadinessProof(s.source(), displays(), std::nullopt); }), changed);
    EXPECT_EQ(failureOf([&] { Source::readinessProof(s.source(), displays()); }), changed);
}

TEST_F(StartupReadinessTest, ProofsCompareByRouteSharedWindowsAndUnmovedWindows) {
    const Proof proof = Source::startupReadinessProof(s.source(), displays(), std::nullopt);
    const auto withRoute = [&](const std::function<void(NativeMirrorRouteObservation&)>& edit) {
        auto route = proof.route();
        edit(route);
        return Proof(proof.snapshot(), route, FrameBox{0, 0, 10, 10});
    };
    const auto withSnapshot = [&](const std::function<void(Snapshot&)>& edit) {
        auto snapshot = proof.snapshot();
        edit(snapshot);
        return Proof(snapshot, proof.route(), FrameBox{0, 0, 10, 10});
    };
    EXPECT_FALSE(Proof::sameReadiness(proof, withRoute([&](auto& r) { r.current[kPhysical] = s.desktop; })));
    EXPECT_FALSE(Proof::sameReadiness(proof, withRoute([&](auto& r) { std::reverse(r.spaces.begin(), r.spaces.end()); })))
        << "the route's Space order counts";
    EXPECT_TRUE(Proof::sameReadiness(proof, withSnapshot([](auto& sn) { std::reverse(sn.spaces.begin(), sn.spaces.end()); })))
        << "the snapshot's Space order does not";
    EXPECT_FALSE(Proof::sameReadiness(proof, withSnapshot([&](auto& sn) { sn.membership[s.source().window] = {s.desktop}; })))
        << "the source moved";
    EXPECT_FALSE(Proof::sameReadiness(proof, withSnapshot([&](auto& sn) { sn.spaces.pop_back(); })));
    // Two proofs without windows never agree, not even with themselves.
    const Proof empty = withSnapshot([](auto& sn) { sn.membership.clear(); });
    EXPECT_FALSE(Proof::sameReadiness(empty, empty));
    EXPECT_FALSE(Proof::sameReadiness(proof, empty));
}

TEST_F(StartupReadinessTest, AFreshFrameMustBeFiniteSizedAndBelowAMillion) {
    const Proof proof = Source::startupReadinessProof(s.source(), displays(), std::nullopt);
    const FrameBox refused[] = {{0, 0, 0, 10},
                                {0, 0, 10, -1},
                                {1e6, 0, 10, 10},
                                {0, -1e6, 10, 10},
                                {0, 0, 1e6, 10},
                                {0, 0, 10, std::numeric_limits<double>::infinity()},
                                {std::nan(""), 0, 10, 10}};
    for (const auto& frame : refused) {
        EXPECT_EQ(failureOf([&] { Proof(proof.snapshot(), proof.route(), frame); }), changed) << frame.x << "," << frame.width;
    }
    EXPECT_NO_THROW(Proof(proof.snapshot(), proof.route(), FrameBox{-999999.5, 0, 999999.5, 1}));
}

TEST_F(StartupReadinessTest, ARouteThatChangesBetweenItsTwoPairsOfReadsFailsTheProof) {
    // The second numeric sample (the only full window-list read of the proof)
    // switches the pair to its desktop: each later pair of route reads agrees
    // with itself, not with the first pair.
    fault("windowList", FaultEffect::mutate,
          json::array({{{"command", "setCurrentSpace"}, {"display", surface}, {"space", s.desktop}}}), 1);
    EXPECT_EQ(failureOf([&] { Source::startupReadinessProof(s.source(), displays(), std::nullopt); }), changed);
    EXPECT_FALSE(untouched("windowList"));
}

TEST_F(StartupReadinessTest, ARestartedSourceProcessOrAnotherRouteFailsEveryProof) {
    const auto reborn = s.source();
    change([&](sim::SimState& state) { state.rebirthProcess(s.player); });
    EXPECT_EQ(failureOf([&] { Source::startupReadinessProof(reborn, displays(), std::nullopt); }), changed);
    EXPECT_EQ(failureOf([&] { Source::readinessProof(reborn, displays()); }), changed);
}

TEST_F(StartupReadinessTest, AnotherManagedDisplayIsRefusedByTheRouteProof) {
    auto elsewhere = displays();
    elsewhere.managed = kPhysical;
    const auto refused = [](const std::function<void()>& body) {
        try {
            body();
        } catch (const NativeSpaceFailure& failure) {
            return failure == NativeSpaceFailure::Case::unsupported;
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { Source::startupReadinessProof(s.source(), elsewhere, std::nullopt); }));
    EXPECT_TRUE(refused([&] { Source::observeStartup(s.source(), elsewhere); }));
    EXPECT_TRUE(refused([&] { Source::observe(s.source(), elsewhere); }));
}

TEST_F(StartupReadinessTest, ObservationsAfterAdaptationGiveTheFrameAndTheCapturedViewport) {
    const NativeFullscreenObservation expected{s.source(), Rect{0, 0, 1512, 982}, Rect{0, 0, 1512, 982}, true, false};
    EXPECT_EQ(Source::observeStartup(s.source(), displays()), expected);
    EXPECT_EQ(Source::observe(s.source(), displays()), expected);

    // Another app in front: the steady-state read needs the source's own process in front.
    activateOther();
    EXPECT_EQ(failureOf([&] { Source::observe(s.source(), displays()); }), changed);
}

TEST_F(StartupReadinessTest, AnUnusableCapturedViewportIsUnavailableDuringTheCapture) {
    fault("displayBounds", FaultEffect::returnValue, {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 982}}, 0, 100);
    EXPECT_EQ(failureOf([&] { Source::observe(s.source(), displays()); }), unavailable);
    EXPECT_EQ(failureOf([&] { Source::observeStartup(s.source(), displays()); }), changed);
}

TEST_F(StartupReadinessTest, NumericMatchesAnswerFalseForAnotherSourceOrForeground) {
    EXPECT_TRUE(Source::startupNumericMatches(s.source(), surface, std::nullopt));
    EXPECT_TRUE(Source::startupSourceMatches(s.source(), surface));
    auto other = s.source();
    other.window.id += 1;
    EXPECT_TRUE(Source::startupNumericMatches(other, surface, std::nullopt)) << "the numbers do not name the window";
    EXPECT_FALSE(Source::startupSourceMatches(other, surface));
    auto elsewhereSpace = s.source();
    elsewhereSpace.space = s.desktop;
    EXPECT_FALSE(Source::startupNumericMatches(elsewhereSpace, surface, std::nullopt));
    activateOther();
    EXPECT_FALSE(Source::startupNumericMatches(s.source(), surface, std::nullopt)) << "another app in front";
    // A presentation of another window answers false before sampling anything.
    fault("frontmostApplication", FaultEffect::fail, nullptr, 0, 100);
    const NativeFullscreenStartupPresentation elsewhere{other, {}};
    EXPECT_FALSE(Source::startupNumericMatches(s.source(), surface, elsewhere));
    EXPECT_TRUE(untouched("frontmostApplication"));
}

TEST_F(StartupReadinessTest, ANoticeInFrontIsKeptAsThePresentationTheProofsCompareWith) {
    EXPECT_EQ(Source::startupPresentation(s.source(), surface), std::nullopt) << "the source itself in front";
    presentNotice();
    const auto presentation = Source::startupPresentation(s.source(), surface);
    ASSERT_TRUE(presentation);
    EXPECT_EQ(presentation->source, s.source());
    EXPECT_TRUE(Source::startupNumericMatches(s.source(), surface, presentation));
    const Proof behind = Source::startupReadinessProof(s.source(), displays(), presentation);
    EXPECT_TRUE(Proof::sameReadiness(behind, Source::startupReadinessProof(s.source(), displays(), presentation)));
    // A window arriving on the source's Space changes the notice's sample.
    const int32_t other = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Other"); });
    openWindow(other, {s.space});
    EXPECT_FALSE(Source::startupNumericMatches(s.source(), surface, presentation));
    EXPECT_EQ(failureOf([&] { Source::startupReadinessProof(s.source(), displays(), presentation); }), changed);
}

// Before adaptation the display shows the source itself.
class BeforeAdaptationTest : public FullscreenSourceTest {};

TEST_F(BeforeAdaptationTest, TheSourceAndItsDisplayAreObservedOnceMore) {
    EXPECT_EQ(Source::observeBeforeAdapt(s.source(), 1),
              (NativeFullscreenObservation{s.source(), Rect{0, 0, 1512, 982}, Rect{0, 0, 1512, 982}, true, false}));
    // A second display online is refused by the route admission.
    change([](sim::SimState& state) {
        sim::Display external;
        external.mode = {1920, 1080, 1920, 1080, 1};
        state.addDisplay(external);
    });
    EXPECT_EQ(failureOf([&] { Source::observeBeforeAdapt(s.source(), 1); }), changed);
}

TEST_F(BeforeAdaptationTest, ThePresentationMustBeTheSourceOrANoticeInFrontOfIt) {
    const int32_t other = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Other"); });
    change([&](sim::SimState& state) { state.activateApp(other); });
    EXPECT_TRUE(failureOf([&] { Source::startupPresentation(s.source(), 1); })) << "an ordinary app that is not the source";
    change([&](sim::SimState& state) { state.activateApp(s.player); });
    presentNotice();
    auto another = s.source();
    another.window.id += 1;
    EXPECT_EQ(failureOf([&] { Source::startupPresentation(another, 1); }), changed);
    EXPECT_EQ(Source::startupPresentation(s.source(), 1)->source, s.source());
}

}  // namespace
