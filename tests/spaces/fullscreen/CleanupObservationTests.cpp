#include "native/SpacesRuntime/fullscreen/NativeFullscreenPendingAXReadiness.h"
#include "tests/spaces/fullscreen/MirroredFullscreenScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
using sim::FaultEffect;
using Source = NativeFullscreenCaptureSource;
using Navigation = NativeFullscreenCleanupNavigation;
using Observation = NativeFullscreenObservation;
using Readiness = NativeFullscreenPendingAXReadiness;
constexpr auto kPending = Source::SourceReturn::pending;
constexpr auto kNone = Source::SourceReturn::none;

namespace {

class CleanupObservationTest : public MirroredFullscreenTest {
protected:
    Navigation returning() const { return Navigation{s.space, s.player, s.birth, true}; }
    Observation expected(uint32_t display, bool sourceObserved = true, bool numeric = false) const {
        // The source's frame as the machine has it now: a display change moves a full-screen window with its display.
        const auto mac = simulatedMac().read();
        const auto bounds = mac.display(display)->bounds;
        const auto frame = mac.window(s.window)->frame;
        return Observation{s.source(), Rect{frame.x, frame.y, frame.width, frame.height},
                           Rect{bounds.x, bounds.y, bounds.width, bounds.height}, sourceObserved, numeric};
    }
    void split() {
        change([&](sim::SimState& state) { state.configureDisplays({{kPhysical, 0, {}, {}}}); });
    }
    // Every accessibility request fails: exact reads become unavailable.
    void silenceAccessibility() { fault("axAttribute", FaultEffect::fail, nullptr, 0, 1000); }
};

TEST_F(CleanupObservationTest, TheMirroredPhaseReadsTheSourceUnderTheFrontOrPendingRule) {
    EXPECT_EQ(Source::observeMirroredCleanup(s.source(), kPhysical, surface, returning(), kNone), expected(surface));

    // Another app in front: only a pending return lets it stand there.
    activateOther();
    EXPECT_EQ(failureOf([&] { Source::observeMirroredCleanup(s.source(), kPhysical, surface, returning(), kNone); }), changed);
    EXPECT_EQ(Source::observeMirroredCleanup(s.source(), kPhysical, surface, returning(), kPending), expected(surface));
    // The pending rule needs the navigation to name the source itself.
    auto stale = returning();
    stale.epoch += 1;
    EXPECT_EQ(failureOf([&] { Source::observeMirroredCleanup(s.source(), kPhysical, surface, stale, kPending); }), changed);

    lockScreen();
    EXPECT_EQ(failureOf([&] { Source::observeMirroredCleanup(s.source(), kPhysical, surface, returning(), kPending); }), changed);
}

TEST_F(CleanupObservationTest, AVanishedSourceSpaceGivesTheDisplayObservationUnlessAReturnIsPending) {
    change([&](sim::SimState& state) {
        state.moveWindowToSpace(s.window, s.desktop);
        state.setCurrentSpace(surface, s.desktop);
    });
    auto source = s.source();
    source.space = kVanished;
    const Navigation displayOnly{s.desktop, s.player, s.birth, false};
    const auto bounds = expected(surface).viewport;
    EXPECT_EQ(Source::observeMirroredCleanup(source, kPhysical, surface, displayOnly, kNone),
              (Observation{source, Rect{}, bounds, false, false}));
    EXPECT_EQ(failureOf([&] { Source::observeMirroredCleanup(source, kPhysical, surface, displayOnly, kPending); }), changed);

    // After the split, on the display of the navigation's Space.
    split();
    const auto physical = expected(kPhysical).viewport;
    EXPECT_EQ(Source::observeTeardown(source, kPhysical, surface, Source::TeardownStage::split, displayOnly, kNone),
              (Observation{source, Rect{}, physical, false, false}));
    EXPECT_EQ(failureOf([&] {
                  Source::observeTeardown(source, kPhysical, surface, Source::TeardownStage::split, displayOnly, kPending);
              }),
              changed);
}

TEST_F(CleanupObservationTest, TeardownPhasesNeedEveryMirrorGoneAndOnlyTheAdmittedDisplays) {
    EXPECT_EQ(failureOf([&] {
                  Source::observeTeardown(s.source(), kPhysical, surface, Source::TeardownStage::split, std::nullopt, kNone);
              }),
              changed)
        << "the physical display still mirrors";
    split();
    EXPECT_EQ(Source::observeTeardown(s.source(), kPhysical, surface, Source::TeardownStage::split, std::nullopt, kNone),
              expected(kPhysical));
    EXPECT_EQ(Source::observeTeardown(s.source(), kPhysical, surface, Source::TeardownStage::split, returning(), kNone),
              expected(kPhysical));
    EXPECT_EQ(failureOf([&] {
                  Source::observeTeardown(s.source(), kPhysical, surface, Source::TeardownStage::released, std::nullopt, kNone);
              }),
              changed)
        << "the private display is still online";

    // Without a navigation the exact read wants the source's own process in front.
    activateOther();
    EXPECT_EQ(failureOf([&] {
                  Source::observeTeardown(s.source(), kPhysical, surface, Source::TeardownStage::split, std::nullopt, kNone);
              }),
              changed);
    change([&](sim::SimState& state) { state.removeDisplay(surface); });
    EXPECT_EQ(Source::observeTeardown(s.source(), kPhysical, surface, Source::TeardownStage::released, returning(), kPending),
              expected(kPhysical));
}

TEST_F(CleanupObservationTest, ThePendingNumericObservationProvesTheSourceWithoutAccessibility) {
    activateOther();
    silenceAccessibility();
    EXPECT_EQ(
        Source::pendingCleanupNumericObservation(s.source(), kPhysical, surface, returning(), Source::MirrorState::mirrored),
        expected(surface, false, true));
    EXPECT_EQ(failureOf([&] {
                  Source::pendingCleanupNumericObservation(s.source(), kPhysical, surface, returning(),
                                                           Source::MirrorState::split);
              }),
              changed)
        << "still mirrored";
    split();
    EXPECT_EQ(Source::pendingCleanupNumericObservation(s.source(), kPhysical, surface, returning(), Source::MirrorState::split),
              expected(kPhysical, false, true));
    lockScreen();
    EXPECT_EQ(failureOf([&] {
                  Source::pendingCleanupNumericObservation(s.source(), kPhysical, surface, returning(),
                                                           Source::MirrorState::split);
              }),
              changed);
}

// The driver over the real observations: an unavailable read falls back to the numeric proof.
TEST_F(CleanupObservationTest, AnUnavailableReadIsProvenByNumbersWhileTheReturnIsPending) {
    activateOther();
    silenceAccessibility();
    const auto read = [&] { return Source::observeMirroredCleanup(s.source(), kPhysical, surface, returning(), kPending); };
    EXPECT_EQ(failureOf(read), unavailable);
    const auto proof = [&] {
        return Source::pendingCleanupNumericObservation(s.source(), kPhysical, surface, returning(),
                                                        Source::MirrorState::mirrored);
    };
    std::vector<Observation> recorded;
    const auto record = [&](const Observation& observation) { recorded.push_back(observation); };
    const auto valid = [] { return true; };
    const auto observed = Readiness::observe(kPending, valid, read, proof, record, [] { return false; });
    ASSERT_TRUE(observed);
    EXPECT_TRUE(observed->numericIdentityVerified);
    EXPECT_FALSE(observed->sourceObserved);
    EXPECT_EQ(recorded, std::vector<Observation>{*observed});

    // Without a pending return and without budget, the unavailable read stands.
    EXPECT_EQ(failureOf([&] { Readiness::observe(kNone, valid, read, proof, record, [] { return false; }); }), unavailable);
    EXPECT_EQ(recorded.size(), 1u);
}

// The driver's rules, with reads that answer as told.
class PendingReadinessTest : public ::testing::Test {
protected:
    const Observation exact{{Window{1, 2, 3}, 4}, Rect{0, 0, 10, 10}, Rect{0, 0, 20, 20}, true, false};
    const Observation numeric{{Window{1, 2, 3}, 4}, Rect{0, 0, 10, 10}, Rect{0, 0, 20, 20}, false, true};
    std::vector<std::string> calls;
    std::vector<Observation> recorded;
    int budget = 0;
    bool validity = true;
    int validAnswers = 1000;

    Readiness::Read answering(const std::string& name, std::optional<Observation> result,
                              NativeFullscreenSourceFailure::Case failure = unavailable) {
        return [this, name, result, failure] {
            calls.push_back(name);
            if (result) return *result;
            throw NativeFullscreenSourceFailure(failure);
        };
    }
    std::optional<Observation> observe(Source::SourceReturn sourceReturn, const Readiness::Read& read,
                                       const Readiness::Read& proof) {
        return Readiness::observe(
            sourceReturn, [this] { return validity && validAnswers-- > 0; }, read, proof,
            [this](const Observation& observation) { recorded.push_back(observation); },
            [this] {
                calls.push_back("absorb");
                return budget-- > 0;
            });
    }
    bool cancelled(const std::function<void()>& body) {
        try {
            body();
        } catch (const platform::CancellationError&) {
            return true;
        }
        return false;
    }
};

TEST_F(PendingReadinessTest, ASuccessfulReadIsRecordedWhileStillValid) {
    EXPECT_EQ(observe(kNone, answering("read", exact), answering("proof", numeric)), exact);
    EXPECT_EQ(recorded, std::vector<Observation>{exact});
    EXPECT_EQ(calls, std::vector<std::string>{"read"});

    // Validity lost during the read: the cancellation error, nothing recorded.
    validAnswers = 1;
    EXPECT_TRUE(cancelled([&] { observe(kNone, answering("read", exact), answering("proof", numeric)); }));
    EXPECT_EQ(recorded.size(), 1u);
}

TEST_F(PendingReadinessTest, AnInvalidStartIsCancelledBeforeAnyRead) {
    validity = false;
    EXPECT_TRUE(cancelled([&] { observe(kPending, answering("read", exact), answering("proof", numeric)); }));
    EXPECT_TRUE(calls.empty());
    platform::CancellationToken token;
    token.cancel();
    validity = true;
    EXPECT_TRUE(cancelled([&] {
        Readiness::observe(
            kNone, [] { return true; }, answering("read", exact), answering("proof", numeric), [](const Observation&) {},
            [] { return true; }, token);
    }));
    EXPECT_TRUE(calls.empty());
}

TEST_F(PendingReadinessTest, WithoutAPendingReturnAnUnavailableReadIsAbsorbedWhileTheBudgetLasts) {
    budget = 1;
    EXPECT_EQ(observe(kNone, answering("read", std::nullopt), answering("proof", numeric)), std::nullopt);
    EXPECT_EQ(failureOf([&] { observe(kNone, answering("read", std::nullopt), answering("proof", numeric)); }), unavailable);
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"read", "absorb", "read", "absorb"}));

    // A changed read is never absorbed.
    calls.clear();
    budget = 5;
    EXPECT_EQ(failureOf([&] { observe(kPending, answering("read", std::nullopt, changed), answering("proof", numeric)); }),
              changed);
    EXPECT_EQ(calls, std::vector<std::string>{"read"});
}

TEST_F(PendingReadinessTest, APendingReturnAcceptsOnlyANumericProof) {
    EXPECT_EQ(observe(kPending, answering("read", std::nullopt), answering("proof", numeric)), numeric);
    EXPECT_EQ(recorded, std::vector<Observation>{numeric});
    EXPECT_EQ(failureOf([&] { observe(kPending, answering("read", std::nullopt), answering("proof", exact)); }), changed)
        << "a proof that observed the source through accessibility";

    // An unavailable proof is absorbed like a read, or stands.
    budget = 1;
    EXPECT_EQ(observe(kPending, answering("read", std::nullopt), answering("proof", std::nullopt)), std::nullopt);
    EXPECT_EQ(failureOf([&] { observe(kPending, answering("read", std::nullopt), answering("proof", std::nullopt)); }),
              unavailable);
    EXPECT_EQ(recorded.size(), 1u);
}

TEST_F(PendingReadinessTest, ValidityLostAfterAnUnavailableReadStaysUnavailable) {
    // Valid at entry only: the unavailable read is not turned into a cancellation.
    validAnswers = 1;
    EXPECT_EQ(failureOf([&] { observe(kPending, answering("read", std::nullopt), answering("proof", numeric)); }), unavailable);
    EXPECT_EQ(calls, std::vector<std::string>{"read"}) << "no proof once invalid";
    calls.clear();
    validAnswers = 1;
    budget = 5;
    EXPECT_EQ(failureOf([&] { observe(kNone, answering("read", std::nullopt), answering("proof", numeric)); }), unavailable);
    EXPECT_EQ(calls, std::vector<std::string>{"read"}) << "no budget spent once invalid";
    // Lost during a successful proof: the cancellation error.
    validAnswers = 2;
    EXPECT_TRUE(cancelled([&] { observe(kPending, answering("read", std::nullopt), answering("proof", numeric)); }));
    EXPECT_TRUE(recorded.empty());
}

}  // namespace
