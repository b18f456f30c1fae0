#include <limits>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationOperation.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenAdaptationPreparation.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/fullscreen/MirroredFullscreenScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
using Preparation = NativeFullscreenAdaptationPreparation;

namespace {

// The adapter's failure `body` throws; a test fails when it throws none.
std::optional<NativeSpaceFailure::Case> spaceFailureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const NativeSpaceFailure& failure) {
        return failure.value();
    }
    return std::nullopt;
}

bool invalidProof(const std::function<void()>& body) {
    try {
        body();
    } catch (const JournalError& error) {
        return error == JournalError::Case::invalidProof;
    }
    return false;
}

class AdaptationPreparationTest : public MirroredFullscreenTest {
protected:
    Preparation capture(
        const NativeFullscreenSource& source, const std::function<bool()>& stillValid = [] { return true; }) {
        return Preparation::capture(source, kPhysical, surface, 7, 1, 42, stillValid);
    }
};

TEST_F(AdaptationPreparationTest, TheMirroredSourceIsPreparedWithTheSpacesAsTheyStand) {
    const Preparation preparation = capture(s.source());
    EXPECT_EQ(preparation.source, s.source());
    EXPECT_EQ(preparation.managed, surface);
    EXPECT_EQ(preparation.physical, kPhysical);
    EXPECT_EQ(preparation.generation, 7u);
    EXPECT_EQ(preparation.adaptationOrdinal, 1);
    EXPECT_EQ(preparation.inputEpoch, 42u);
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    EXPECT_EQ(preparation.before.spaces, adapter.mirrorRouteObservation().spaces);
    EXPECT_EQ(preparation.before.membership.at(s.source().window), std::set<uint64_t>{s.space});
    EXPECT_NO_THROW(preparation.validated());
    EXPECT_NE(capture(s.source()).id, preparation.id) << "every preparation has its own id";
}

TEST_F(AdaptationPreparationTest, ValidityIsCancellationAtEntryAndAChangedIdentityAfterTheReads) {
    int asked = 0;
    const auto atEntry = spaceFailureOf([&] { capture(s.source(), [&] { return ++asked > 1; }); });
    EXPECT_EQ(atEntry, NativeSpaceFailure::Case::cancelled);
    EXPECT_STREQ(NativeSpaceFailure(*atEntry).what(), "Desktop arrangement yielded to input or a changed operation.");
    EXPECT_EQ(asked, 1);

    asked = 0;
    const auto during = spaceFailureOf([&] { capture(s.source(), [&] { return ++asked == 1; }); });
    EXPECT_EQ(during, NativeSpaceFailure::Case::identityChanged);
    EXPECT_STREQ(NativeSpaceFailure(*during).what(), "The exact window or process identity changed.");
    EXPECT_EQ(asked, 2);

    platform::CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(spaceFailureOf([&] {
                  Preparation::capture(
                      s.source(), kPhysical, surface, 7, 1, 42, [] { return true; }, cancelled);
              }),
              NativeSpaceFailure::Case::cancelled);
}

TEST_F(AdaptationPreparationTest, ASourceOrPlacementThatDiffersIsAChangedIdentity) {
    auto relaunched = s.source();
    relaunched.window.processEpoch += 1;
    EXPECT_EQ(spaceFailureOf([&] { capture(relaunched); }), NativeSpaceFailure::Case::identityChanged);
    EXPECT_EQ(spaceFailureOf([&] { Preparation::capture(s.source(), kPhysical, surface, 7, 4, 42, [] { return true; }); }),
              NativeSpaceFailure::Case::identityChanged)
        << "ordinal 4";
    EXPECT_EQ(spaceFailureOf([&] { Preparation::capture(s.source(), 0, surface, 7, 0, 42, [] { return true; }); }),
              NativeSpaceFailure::Case::identityChanged)
        << "physical 0";
}

TEST_F(AdaptationPreparationTest, AnOriginRoundTripsAndValidatesButNotWithTheSourceSpaceListedTwice) {
    const Preparation preparation = capture(s.source());
    const FullscreenAdaptationOrigin origin = preparation.origin();
    const std::string json = platform::JsonWriter::write(origin.toJson());
    EXPECT_EQ(json.rfind("{\"preparedID\":\"" + preparation.id.string() + "\",\"originalManaged\":" + std::to_string(surface) +
                             ",\"generation\":7,\"ordinal\":1,\"inputEpoch\":42,\"original\":",
                         0),
              0u)
        << json;
    const auto decoded = FullscreenAdaptationOrigin::fromJson(platform::JsonFields::parse(json));
    EXPECT_EQ(decoded, origin);
    EXPECT_NO_THROW(decoded.validate(s.source().window, s.space, kPhysical)) << "physical is not compared with the display";

    Preparation twice = preparation;
    twice.before.spaces.push_back(Space{s.space, surface, false});
    EXPECT_TRUE(invalidProof([&] { twice.validated(); }));
    EXPECT_TRUE(invalidProof([&] { twice.origin().validate(s.source().window, s.space, kPhysical); }));
}

TEST_F(AdaptationPreparationTest, ValidatedRefusesWhatCaptureCouldNotHaveMade) {
    const Preparation preparation = capture(s.source());
    const std::pair<const char*, std::function<void(Preparation&)>> cases[] = {
        {"physical 0", [](auto& p) { p.physical = 0; }},
        {"largest input epoch", [](auto& p) { p.inputEpoch = std::numeric_limits<uint64_t>::max(); }},
        {"ordinal 4", [](auto& p) { p.adaptationOrdinal = 4; }},
        {"managed 0", [](auto& p) { p.managed = 0; }},
        {"the source also on a desktop", [&](auto& p) { p.before.membership[p.source.window].insert(s.desktop); }},
        {"the source Space on another display", [&](auto& p) { p.managed = kPhysical; }},
        {"pid 0",
         [](auto& p) {
             p.before.membership[Window{p.source.window.id, 0, p.source.window.processEpoch}] = {p.source.space};
             p.source.window.pid = 0;
         }},
    };
    for (const auto& [what, edit] : cases) {
        Preparation changedPreparation = preparation;
        edit(changedPreparation);
        EXPECT_TRUE(invalidProof([&] { changedPreparation.validated(); })) << what;
    }
    Preparation highest = preparation;
    highest.inputEpoch = std::numeric_limits<uint64_t>::max() - 1;
    EXPECT_NO_THROW(highest.validated());
}

TEST_F(AdaptationPreparationTest, AnUnmirroredDisplayShowingTheSourceItselfIsPrepared) {
    change([&](sim::SimState& state) { state.configureDisplays({{kPhysical, 0, {}, {}}}); });
    const Preparation preparation = Preparation::capture(s.source(), kPhysical, kPhysical, 1, 0, 5, [] { return true; });
    EXPECT_EQ(preparation.managed, kPhysical);
    EXPECT_NO_THROW(preparation.validated());
}

TEST_F(AdaptationPreparationTest, TheNavigationSnapshotNeedsTwoPassesAndTheSourceAloneOnItsSpace) {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    auto observation = adapter.rawObservation({});
    // A window that belongs to no Space is left out.
    observation.windows.push_back(RawSpaceWindow{Window{9999, s.player, s.birth}, {}});
    observation.allWindowIDs.insert(9999);
    observation.firstWindowIDs.insert(9999);
    const Snapshot snapshot = FullscreenNavigationOperation::snapshot(observation, s.source(), surface);
    EXPECT_EQ(snapshot.membership.count(Window{9999, s.player, s.birth}), 0u);
    EXPECT_EQ(snapshot.spaces, observation.spaces);

    auto onePass = observation;
    onePass.twoCompletePasses = false;
    EXPECT_TRUE(invalidProof([&] { FullscreenNavigationOperation::snapshot(onePass, s.source(), surface); }));
    EXPECT_EQ(spaceFailureOf([&] { FullscreenNavigationOperation::snapshot(observation, s.source(), kPhysical); }),
              NativeSpaceFailure::Case::identityChanged)
        << "the Space is on the private display";
    auto alsoOnDesktop = observation;
    for (auto& window : alsoOnDesktop.windows) {
        if (window.window == s.source().window) window.membership.insert(s.desktop);
    }
    EXPECT_EQ(spaceFailureOf([&] { FullscreenNavigationOperation::snapshot(alsoOnDesktop, s.source(), surface); }),
              NativeSpaceFailure::Case::identityChanged);
}

}  // namespace
