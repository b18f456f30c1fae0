#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/fullscreen/NativeFullscreenTeardown.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using Teardown = NativeFullscreenTeardown;
using Phase = Teardown::Phase;
using Observation = NativeFullscreenObservation;
using vantoro::testing::runTask;

namespace {

const NativeFullscreenSource kSource{Window{51, 800, 1'700'000'000'000'000ULL}, 12};
const Rect kViewport{0, 0, 1512, 982};
const Rect kFrame = kViewport;

Observation seen(Rect frame = kFrame, Rect viewport = kViewport) { return Observation{kSource, frame, viewport, true, false}; }
Observation numericOnly(Rect frame = kFrame) { return Observation{kSource, frame, kViewport, false, true}; }

using Reads = std::function<std::optional<Observation>(int)>;
Reads always(std::optional<Observation> observation) {
    return [observation](int) { return observation; };
}
Reads sequence(std::vector<std::optional<Observation>> reads) {
    return [reads](int index) { return index < int(reads.size()) ? reads[index] : reads.back(); };
}

// A teardown whose every step is scripted and logged by name. The reads of a
// stage answer by their index within the stage.
class ScriptedTeardown : public vantoro::testing::VantoroTest {
protected:
    std::vector<std::string> calls;
    std::map<std::string, int> readCount;
    Reads normalizedReads = always(seen());
    Reads splitReads = always(seen());
    Reads finalReads = always(seen());
    std::function<bool(int)> releasedReads = [](int) { return true; };
    std::function<bool()> valid = [] { return true; };
    std::function<std::optional<Teardown::Route>()> live = [] { return std::nullopt; };
    std::function<bool()> relinquish = [] { return false; };
    std::function<void()> onPause = [] {};
    int pauses = 0;
    platform::CancellationToken token;
    std::unique_ptr<Teardown> teardown = std::make_unique<Teardown>();

    // A new teardown with nothing called yet, for the next case of a table.
    void fresh() {
        calls.clear();
        readCount.clear();
        teardown = std::make_unique<Teardown>();
    }

    std::optional<Observation> read(const std::string& name, const Reads& reads) {
        calls.push_back(name);
        return reads(readCount[name]++);
    }

    Teardown::Steps steps() {
        Teardown::Steps s;
        s.valid = [this] { return valid(); };
        s.normalizedConfirmed = [this] { calls.push_back("normalizedConfirmed"); };
        s.splitConfirmed = [this] { calls.push_back("splitConfirmed"); };
        s.preimage = [this] {
            calls.push_back("preimage");
            return std::string("{}");
        };
        s.normalize = [this] { calls.push_back("normalize"); };
        s.split = [this] { calls.push_back("split"); };
        s.release = [this] { calls.push_back("release"); };
        s.normalized = [this] { return read("normalized", normalizedReads); };
        s.splitReady = [this] { return read("splitReady", splitReads); };
        s.final = [this] { return read("final", finalReads); };
        s.releasedReady = [this] {
            calls.push_back("releasedReady");
            return releasedReads(readCount["releasedReady"]++);
        };
        s.restoreSource = [this]() -> QCoro::Task<void> {
            calls.push_back("restoreSource");
            co_return;
        };
        s.relinquishAfterNormalizationFailure = [this] {
            calls.push_back("relinquish");
            return relinquish();
        };
        s.liveRoute = [this] { return live(); };
        s.pause = [this]() -> QCoro::Task<void> {
            ++pauses;
            calls.push_back("pause");
            onPause();
            co_return;
        };
        return s;
    }

    void run(Teardown::SourceReturn request = {true, std::nullopt}) {
        runTask(teardown->run(NativeFullscreenOriginalState{kSource, kFrame, kViewport}, nullptr, request, steps(), token));
    }

    // The failure the run ends in; a test fails when it ends in none.
    std::optional<Teardown::Failure> failure(Teardown::SourceReturn request = {true, std::nullopt}) {
        try {
            run(request);
        } catch (const Teardown::Failure& failure) {
            return failure;
        }
        ADD_FAILURE() << "the run did not fail";
        return std::nullopt;
    }

    int count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
};

// The sentence of the MacError `body` throws; empty when it throws none.
std::string refusalOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const MacError& error) {
        return error.text();
    }
    return {};
}

}  // namespace

TEST_F(ScriptedTeardown, WithoutAJournalTheRunPassesEveryStageInOrderAndVerifiesTheReturnedSource) {
    run();
    EXPECT_EQ(teardown->phase(), Phase::verified);
    const std::vector<std::string> expected = {
        "normalize",           "normalized",     "pause",      "normalized",    "pause",      "normalized",
        "normalizedConfirmed", "split",          "splitReady", "pause",         "splitReady", "pause",
        "splitReady",          "splitConfirmed", "release",    "releasedReady", "pause",      "releasedReady",
        "restoreSource",       "final",          "pause",      "final",         "pause",      "final"};
    EXPECT_EQ(calls, expected);
    ASSERT_TRUE(teardown->finalVerification());
    EXPECT_EQ(*teardown->finalVerification(),
              (NativeFullscreenFinalVerification{true, true, FrameBox::from(kFrame), FrameBox::from(kViewport)}));

    // A teardown runs once: whatever its end, a second run is refused before any step.
    calls.clear();
    EXPECT_EQ(refusalOf([&] { run(); }), Teardown::kHeld);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(teardown->phase(), Phase::verified);
}

TEST_F(ScriptedTeardown, ASelectionWithoutAReturningSourceIsRefusedBeforeAnything) {
    EXPECT_EQ(refusalOf([&] { run({false, true}); }), Teardown::kHeld);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(teardown->phase(), Phase::idle);
    // Without a selection request the selection follows the return: none here.
    run({false, std::nullopt});
    EXPECT_EQ(count("restoreSource"), 0);
    EXPECT_FALSE(teardown->finalVerification());
}

TEST_F(ScriptedTeardown, AStageNeedsThreeConsecutiveAcceptedEqualReads) {
    const Observation a = seen();
    const Observation lower = seen({0, 1, 1512, 981});  // accepted before the end: the width kept, inside
    const Observation outside = seen({0, 0, 1513, 982});
    struct Case {
        const char* name;
        std::vector<std::optional<Observation>> reads;
        int readsTaken;
    };
    const Case cases[] = {
        {"A, A, B, B, B", {lower, lower, a, a, a}, 5},
        {"accepted, unaccepted, then two equal to the first", {a, outside, a, a, a}, 5},
        {"nothing readable in between", {a, a, std::nullopt, a, a, a}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        normalizedReads = sequence(c.reads);
        run();
        EXPECT_EQ(count("normalized"), c.readsTaken);
    }
}

TEST_F(ScriptedTeardown, AStageWithoutThreeAcceptedReadsHoldsAtItsStage) {
    normalizedReads = always(std::nullopt);
    auto held = failure();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->stage(), "normalize");
    EXPECT_EQ(held->detail(), Teardown::kHeld);
    EXPECT_EQ(std::string(held->what()),
              "Fullscreen cleanup held at normalize: Remote video is stopped. Display cleanup is held; reconnect is blocked. "
              "Cleanup state and recovery records were kept. No display or desktop effect was replayed.");
    EXPECT_EQ(count("normalized"), 40);
    EXPECT_EQ(pauses, 39);
    EXPECT_EQ(teardown->phase(), Phase::held);
    EXPECT_EQ(count("normalizedConfirmed"), 0);
}

TEST_F(ScriptedTeardown, AnUnsettledFinalObservationSaysWhatItLastSaw) {
    finalReads = always(std::nullopt);
    auto none = failure();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->stage(), "final-observation");
    EXPECT_EQ(none->detail(), "Fullscreen geometry did not settle within forty reads. No readable observation.");
}

TEST_F(ScriptedTeardown, AnUnsettledFinalObservationNamesItsLastFrameAndViewport) {
    finalReads = always(seen({0, 10.5, 1512, 971.5}, {0, 0.25, 1512, 982}));
    auto held = failure();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->detail(),
              "Fullscreen geometry did not settle within forty reads. "
              "frame=(0, 10.5, 1512, 971.5), viewport=(0, 0.25, 1512, 982)");
    EXPECT_FALSE(teardown->finalVerification());
}

TEST_F(ScriptedTeardown, AnotherSourceHoldsAtOnceEvenWhereItWouldBeAccepted) {
    Observation other = seen();
    other.source.window.processEpoch += 1;
    splitReads = always(other);
    auto held = failure();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->stage(), "split");
    EXPECT_EQ(held->detail(), Teardown::kIdentityChanged);
    EXPECT_EQ(count("splitReady"), 1);
}

TEST_F(ScriptedTeardown, TheReleaseIsProvenByTwoConsecutiveTrueReadsWithinTwelve) {
    const std::vector<bool> late = {true, false, true, true};
    releasedReads = [&](int index) { return late[index]; };
    run();
    EXPECT_EQ(count("releasedReady"), 4);
}

TEST_F(ScriptedTeardown, AReleaseNeverTrueTwiceInARowHolds) {
    releasedReads = [](int index) { return index % 2 == 0; };
    auto held = failure();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->stage(), "release");
    EXPECT_EQ(held->detail(), Teardown::kHeld);
    EXPECT_EQ(count("releasedReady"), 12);
    EXPECT_EQ(teardown->phase(), Phase::held);
    EXPECT_EQ(count("restoreSource"), 0);
}

TEST_F(ScriptedTeardown, ALiveRouteCanTakeTheSelectionAndTheReturnAway) {
    // The selection is dropped before the source-return stage: no return is made.
    live = [this]() -> std::optional<Teardown::Route> {
        if (count("release") == 0) return std::nullopt;
        return Teardown::Route{true, false};
    };
    run();
    EXPECT_EQ(count("restoreSource"), 0);
    EXPECT_TRUE(teardown->finalVerification());
}

TEST_F(ScriptedTeardown, WithoutAReturningSourceTheFinalObservationNeedsOnlyTheViewportsSize) {
    live = [this]() -> std::optional<Teardown::Route> {
        if (count("release") == 0) return std::nullopt;
        return Teardown::Route{false, false};
    };
    // A frame nowhere near the original is accepted on the viewport's size alone.
    finalReads = always(seen({300, 200, 10, 10}, {1512, 0, 1512, 982}));
    run();
    EXPECT_EQ(teardown->phase(), Phase::verified);
    EXPECT_FALSE(teardown->finalVerification());
    EXPECT_EQ(count("restoreSource"), 0);
}

TEST_F(ScriptedTeardown, WithoutAReturningSourceANumericOnlyObservationHolds) {
    finalReads = always(numericOnly());
    auto held = failure({false, std::nullopt});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->stage(), "final-observation");
    EXPECT_EQ(held->detail(), Teardown::kHeld);
    EXPECT_EQ(count("final"), 1);
}

TEST_F(ScriptedTeardown, AFinalFrameWithAnotherTopInsetIsAcceptedButNotExact) {
    finalReads = always(seen({0, 38, 1512, 944}));
    run();
    ASSERT_TRUE(teardown->finalVerification());
    EXPECT_FALSE(teardown->finalVerification()->exactOriginalFrameVerified);
    EXPECT_TRUE(teardown->finalVerification()->validFullscreenGeometry);
    EXPECT_EQ(teardown->finalVerification()->observedFrame, FrameBox::from(Rect{0, 38, 1512, 944}));
}

TEST_F(ScriptedTeardown, ANormalizeReadThatFailsAfterTheSourceWasGivenUpIsFollowedAtOnceByTheNext) {
    normalizedReads = [](int index) -> std::optional<Observation> {
        if (index == 0) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
        return seen();
    };
    relinquish = [] { return true; };
    run();
    const std::vector<std::string> start(calls.begin(), calls.begin() + 4);
    EXPECT_EQ(start, (std::vector<std::string>{"normalize", "normalized", "relinquish", "normalized"}));
    EXPECT_EQ(count("normalized"), 4);
    EXPECT_EQ(count("restoreSource"), 0) << "the selection went with the return";
    EXPECT_FALSE(teardown->finalVerification());
}

TEST_F(ScriptedTeardown, AReadThatFailsWhereNothingCanBeGivenUpHoldsWithItsError) {
    struct Case {
        const char* name;
        bool normalizeFails;
        bool relinquished;
        Teardown::SourceReturn request;
        const char* stage;
    };
    const Case cases[] = {
        {"the caller keeps the source", true, false, {true, std::nullopt}, "normalize"},
        {"the source was never returning", true, true, {false, std::nullopt}, "normalize"},
        {"a split read", false, true, {true, std::nullopt}, "split"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const Reads throwing = [](int) -> std::optional<Observation> {
            throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::unavailable);
        };
        normalizedReads = c.normalizeFails ? throwing : always(seen());
        splitReads = c.normalizeFails ? always(seen()) : throwing;
        relinquish = [&] { return c.relinquished; };
        auto held = failure(c.request);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->stage(), c.stage);
        EXPECT_EQ(held->detail(), NativeFullscreenSourceFailure::sentence(NativeFullscreenSourceFailure::Case::unavailable));
    }
}

TEST_F(ScriptedTeardown, LostAuthorityHoldsBeforeTheFirstEffect) {
    valid = [] { return false; };
    auto refused = failure();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->stage(), "normalize");
    EXPECT_EQ(refused->detail(), Teardown::kAuthorityChanged);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(teardown->phase(), Phase::held);
}

TEST_F(ScriptedTeardown, TheDeadlineCountsFromTheStartAcrossStagesAndFailsAtExactlyTwelveSeconds) {
    // Each pause takes 1.5 s: the run passes normalize and split (4 pauses, 6 s)
    // and the release's first pause (7.5 s); the final stage's pauses reach 12 s exactly.
    onPause = [this] { clock().advance(std::chrono::milliseconds(1500)); };
    finalReads = sequence({seen({0, 0, 1512, 900}), seen({0, 0, 1512, 900}), seen({0, 0, 1512, 900}), seen(), seen(), seen()});
    auto expired = failure();
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->stage(), "final-observation");
    EXPECT_EQ(expired->detail(), Teardown::kDeadlineExpired);
    EXPECT_EQ(pauses, 8);
}

TEST_F(ScriptedTeardown, ACancelledTaskStopsAtTheNextCheck) {
    releasedReads = [this](int) {
        token.cancel();
        return true;
    };
    auto cancelled = failure();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->stage(), "release");
    EXPECT_EQ(cancelled->detail(), platform::CancellationError().what());
    EXPECT_EQ(count("releasedReady"), 1);
}

TEST(NativeFullscreenTeardownFailureTest, KeepsSixtyFourCharactersOfTheStageAndTwoHundredFiftySixOfTheDetail) {
    const Teardown::Failure long_(std::string(100, 's'), std::string(300, 'd'));
    EXPECT_EQ(long_.stage(), std::string(64, 's'));
    EXPECT_EQ(long_.detail(), std::string(256, 'd'));
    // Errors without a sentence are described by type and code, as the held-cleanup code reads them.
    const auto journal =
        Teardown::Failure::of("release", std::make_exception_ptr(JournalError(JournalError::Case::invalidProof)));
    EXPECT_EQ(journal.detail(), "The operation could not be completed. (JournalError error 6.)");
    const auto authority = Teardown::Failure::of(
        "split", std::make_exception_ptr(Teardown::AuthorityFailure(Teardown::AuthorityFailure::Case::adapter)));
    EXPECT_EQ(authority.detail(), "The operation could not be completed. (NativeFullscreenTeardown.AuthorityFailure error 3.)");
    const auto sentence = Teardown::Failure::of("split", std::make_exception_ptr(MacError::message(Teardown::kDeadlineExpired)));
    EXPECT_EQ(sentence.detail(), Teardown::kDeadlineExpired);
}

TEST(NativeFullscreenPreimageAuthorityTest, ThePhaseMovesOnlyByIssuedStepsSeenReadyAndConfirmed) {
    using Authority = Teardown::PreimageAuthority;
    const auto throwsAdapter = [](const std::function<void()>& body) {
        try {
            body();
        } catch (const Teardown::AuthorityFailure& failure) {
            return failure == Teardown::AuthorityFailure::Case::adapter;
        }
        return false;
    };
    Authority authority{0, "owned", std::nullopt, false};
    const Authority start = authority;
    EXPECT_TRUE(throwsAdapter([&] { authority.issue(3); })) << "3 is not the step after 0";
    EXPECT_EQ(authority, start);
    EXPECT_TRUE(authority.validate(0, std::string("owned"), false));
    EXPECT_FALSE(authority.validate(0, std::string("other"), true));
    EXPECT_FALSE(authority.validate(0, std::nullopt, true));
    EXPECT_FALSE(authority.validate(1, std::string("x"), true)) << "nothing was issued";

    authority.issue(1);
    EXPECT_TRUE(throwsAdapter([&] { authority.issue(1); })) << "a second issue before the confirmation";
    EXPECT_TRUE(throwsAdapter([&] { authority.confirmed(1, "normalized", true); })) << "not seen ready yet";
    EXPECT_TRUE(authority.validate(1, std::nullopt, false)) << "on its way";
    EXPECT_FALSE(authority.readyObserved);
    EXPECT_FALSE(authority.validate(1, std::string(), true));
    EXPECT_FALSE(authority.validate(1, std::nullopt, true));
    EXPECT_FALSE(authority.readyObserved);
    EXPECT_TRUE(authority.validate(1, std::string("normalized"), true));
    EXPECT_TRUE(authority.readyObserved);
    EXPECT_TRUE(throwsAdapter([&] { authority.confirmed(1, "normalized", false); })) << "the live preimage changed";
    EXPECT_TRUE(throwsAdapter([&] { authority.confirmed(3, "normalized", true); }));
    authority.confirmed(1, "normalized", true);
    EXPECT_EQ(authority, (Authority{1, "normalized", std::nullopt, false}));
    authority.issue(3);
    EXPECT_TRUE(throwsAdapter([&] { authority.issue(4); }));

    EXPECT_EQ(Teardown::AuthorityFailure::fromRawValue(4)->value(), Teardown::AuthorityFailure::Case::currentSelection);
    EXPECT_FALSE(Teardown::AuthorityFailure::fromRawValue(0));
    EXPECT_FALSE(Teardown::AuthorityFailure::fromRawValue(6));
}
