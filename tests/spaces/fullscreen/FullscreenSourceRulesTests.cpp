#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/fullscreen/NativeBeforeAdaptRoute.h"
#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"
#include "native/SpacesRuntime/fullscreen/NativeDisplayOnlyCleanupIdentity.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/fullscreen/NativeTransientFullscreenOwner.h"
#include "native/SpacesRuntime/fullscreen/RetainedNavigationIdentity.h"
#include "tests/spaces/fullscreen/FullscreenSourceFailureOf.h"

using namespace vantoro;
using Failure = NativeFullscreenSourceFailure;
using Owner = NativeTransientFullscreenOwner;
using CGRow = RetainedNavigationIdentity::CGRow;
using vantoro::testing::failureOf;

namespace {

constexpr uint64_t kSpace = 50;
constexpr uint64_t kDesktop = 3;
const Window kSource{7, 400, 9000};
const NativeFullscreenSource kFullscreen{kSource, kSpace};

TEST(FullscreenSourceRecordsTest, ObservationsCompareEveryFieldExactly) {
    const NativeFullscreenObservation base{kFullscreen, Rect{0, 0, 1512, 982}, Rect{0, 0, 1512, 982}, true, false};
    EXPECT_EQ(base, base);
    auto flag = base;
    flag.numericIdentityVerified = true;
    auto frame = base;
    frame.frame.width += 0.0001;
    auto source = base;
    source.source.window.processEpoch += 1;
    for (const auto& other : {flag, frame, source}) EXPECT_NE(other, base);
}

TEST(FullscreenSourceRecordsTest, EachFailureHasItsOwnSentence) {
    const Failure unavailable(Failure::Case::unavailable);
    const Failure changed(Failure::Case::changed);
    EXPECT_STREQ(unavailable.what(), "The current fullscreen app could not be verified. Remote video has not started.");
    EXPECT_STREQ(changed.what(), "The original fullscreen app or desktop changed. Remote video has not started.");
    EXPECT_TRUE(unavailable == Failure::Case::unavailable);
    EXPECT_FALSE(unavailable == Failure::Case::changed);
    EXPECT_EQ(static_cast<int>(Failure::Case::unavailable), 0);
    EXPECT_EQ(static_cast<int>(Failure::Case::changed), 1);
}

TEST(SystemNoticeTest, OnlyThePresentersExactBundleAndExecutablePass) {
    const std::string bundle = NativeCanonicalTransientForeground::kBundle;
    const std::string executable = NativeCanonicalTransientForeground::kExecutable;
    EXPECT_EQ(executable, "/System/Library/CoreServices/UserNotificationCenter.app/Contents/MacOS/UserNotificationCenter");
    EXPECT_TRUE(NativeCanonicalTransientForeground::systemNotice(bundle, executable));
    const struct {
        std::optional<std::string> bundle, executable;
    } refused[] = {
        {bundle, "/Applications/UserNotificationCenter.app/Contents/MacOS/UserNotificationCenter"},
        {bundle, executable + "/"},
        {"com.apple.usernotificationcenter", executable},
        {std::nullopt, executable},
        {bundle, std::nullopt},
        {"com.apple.loginwindow", "/System/Library/CoreServices/loginwindow.app/Contents/MacOS/loginwindow"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(NativeCanonicalTransientForeground::systemNotice(c.bundle, c.executable))
            << c.bundle.value_or("-") << " " << c.executable.value_or("-");
    }
}

// ---- The route before adaptation

NativeMirrorRouteReadback admissibleRoute() {
    NativeMirrorRouteObservation route;
    route.spaces = {Space{kDesktop, 1, true}, Space{kSpace, 1, false}};
    route.online = {1};
    route.mirrors = {{1, 0}};
    route.current = {{1, kSpace}};
    return NativeMirrorRouteReadback{1, 0, 1, route, route};
}

TEST(BeforeAdaptRouteTest, AdmitsOnlyTheCapturedDisplayAloneOnTheSourcesSpace) {
    const auto admit = [](const NativeMirrorRouteReadback& readback, uint32_t display = 1) {
        return failureOf([&] { NativeBeforeAdaptRoute::admit(kFullscreen, display, [&] { return readback; }); });
    };
    EXPECT_EQ(admit(admissibleRoute()), std::nullopt);

    const std::vector<std::pair<const char*, std::function<void(NativeMirrorRouteReadback&)>>> refusals = {
        {"a second display online", [](auto& r) { r.first.online.insert(2), r.first.mirrors[2] = 0, r.first.current[2] = 9; }},
        {"the display mirrors another", [](auto& r) { r.first.mirrors[1] = 2; }},
        {"a virtual display", [](auto& r) { r.virtualDisplay = 5; }},
        {"another captured display", [](auto& r) { r.captured = 2; }},
        {"another physical display", [](auto& r) { r.physical = 2; }},
        {"readings that differ", [](auto& r) { r.second.current[1] = kDesktop; }},
        {"another current Space", [](auto& r) { r.first.current[1] = kDesktop; }},
        {"an ordinary source Space", [](auto& r) { r.first.spaces[1].ordinary = true; }},
        {"the source Space listed twice",
         [](auto& r) {
             r.first.spaces.push_back(Space{kSpace, 2, false});
         }},
        {"no current Space entry", [](auto& r) { r.first.current.clear(); }},
    };
    for (const auto& [name, change] : refusals) {
        auto readback = admissibleRoute();
        change(readback);
        if (std::string(name) != "readings that differ") readback.second = readback.first;
        EXPECT_EQ(admit(readback), Failure::Case::changed) << name;
    }
    EXPECT_EQ(admit(admissibleRoute(), 0), Failure::Case::changed) << "display 0";
}

// ---- The numeric identity rules

Snapshot snapshotOf(Membership membership) {
    return Snapshot{{Space{kDesktop, 1, true}, Space{kSpace, 1, false}}, std::move(membership)};
}

const CGRow kRow{7, 400, 0, FrameBox{0, 0, 1512, 982}};

TEST(NumericIdentityRulesTest, RetainedIdentityWantsTheSourceAloneOnItsFullscreenSpace) {
    const auto validate = [](const Snapshot& snapshot, int64_t type, uint64_t birth, std::set<uint64_t> raw,
                             std::vector<CGRow> rows) {
        return failureOf([&] { RetainedNavigationIdentity::validate(kFullscreen, snapshot, type, birth, raw, rows); });
    };
    const auto alone = snapshotOf({{kSource, {kSpace}}});
    EXPECT_EQ(RetainedNavigationIdentity::validate(kFullscreen, alone, 4, 9000, {kSpace}, {kRow}), kRow.frame);

    const Window sameProcess{8, 400, 9000};
    const Window otherProcess{9, 401, 77};
    const struct {
        const char* name;
        Snapshot snapshot;
        int64_t type;
        uint64_t birth;
        std::set<uint64_t> raw;
        std::vector<CGRow> rows;
    } refusals[] = {
        {"an ordinary Space type", alone, 0, 9000, {kSpace}, {kRow}},
        {"a reborn process", alone, 4, 9001, {kSpace}, {kRow}},
        {"a second live Space", alone, 4, 9000, {kSpace, kDesktop}, {kRow}},
        {"a second recorded Space", snapshotOf({{kSource, {kSpace, kDesktop}}}), 4, 9000, {kSpace}, {kRow}},
        {"the source missing from the snapshot", snapshotOf({}), 4, 9000, {kSpace}, {kRow}},
        {"a window of its own process beside it",
         snapshotOf({{kSource, {kSpace}}, {sameProcess, {kSpace}}}),
         4,
         9000,
         {kSpace},
         {kRow}},
        {"two rows", alone, 4, 9000, {kSpace}, {kRow, kRow}},
        {"a row at another layer", alone, 4, 9000, {kSpace}, {CGRow{7, 400, 3, kRow.frame}}},
        {"a row of another owner", alone, 4, 9000, {kSpace}, {CGRow{7, 401, 0, kRow.frame}}},
        {"a frame a million points wide", alone, 4, 9000, {kSpace}, {CGRow{7, 400, 0, FrameBox{0, 0, 1000000, 982}}}},
        {"an empty frame", alone, 4, 9000, {kSpace}, {CGRow{7, 400, 0, FrameBox{0, 0, 0, 982}}}},
        {"the Space listed as ordinary", Snapshot{{Space{kSpace, 1, true}}, {{kSource, {kSpace}}}}, 4, 9000, {kSpace}, {kRow}},
    };
    for (const auto& c : refusals)
        EXPECT_EQ(validate(c.snapshot, c.type, c.birth, c.raw, c.rows), Failure::Case::changed) << c.name;

    // The display-only form lets the source's own process share the Space, never another.
    const auto shared = snapshotOf({{kSource, {kSpace}}, {sameProcess, {kSpace}}});
    EXPECT_TRUE(NativeDisplayOnlyCleanupIdentity::membersMatch(kFullscreen, shared));
    EXPECT_EQ(NativeDisplayOnlyCleanupIdentity::numericFrame(kFullscreen, shared, 4, 9000, {kSpace}, {kRow}), kRow.frame);
    const auto intruded = snapshotOf({{kSource, {kSpace}}, {otherProcess, {kSpace}}});
    EXPECT_FALSE(NativeDisplayOnlyCleanupIdentity::membersMatch(kFullscreen, intruded));
    EXPECT_FALSE(NativeDisplayOnlyCleanupIdentity::membersMatch(kFullscreen, snapshotOf({{sameProcess, {kSpace}}})));
    EXPECT_FALSE(NativeDisplayOnlyCleanupIdentity::membersMatch(
        kFullscreen, snapshotOf({{kSource, {kSpace}}, {sameProcess, {kSpace, kDesktop}}})));
    EXPECT_TRUE(NativeDisplayOnlyCleanupIdentity::membersMatch(kFullscreen,
                                                               snapshotOf({{kSource, {kSpace}}, {otherProcess, {kDesktop}}})));
    EXPECT_EQ(
        failureOf([&] { NativeDisplayOnlyCleanupIdentity::numericFrame(kFullscreen, intruded, 4, 9000, {kSpace}, {kRow}); }),
        Failure::Case::changed);
    EXPECT_EQ(failureOf([&] {
                  NativeDisplayOnlyCleanupIdentity::numericFrame(kFullscreen, shared, 4, 9000, {kSpace}, {kRow, kRow});
              }),
              Failure::Case::changed);
}

// ---- The two-sample proof behind a notice

Owner::Sample sampleWith(std::set<Window> candidates) {
    Owner::Sample sample;
    sample.notice =
        Owner::Notice{300, 5000, NativeCanonicalTransientForeground::kBundle, NativeCanonicalTransientForeground::kExecutable};
    sample.display = 1;
    sample.current = kSpace;
    sample.route = admissibleRoute().first;
    sample.candidates = candidates;
    sample.census = std::move(candidates);
    return sample;
}

struct ScriptedOwnerRead {
    std::vector<Owner::Sample> samples;
    std::map<uint32_t, Owner::FullscreenAnswer> answers;
    std::vector<std::pair<Window, Owner::Notice>> confirmed;
    size_t taken = 0;

    std::optional<Failure::Case> run(NativeFullscreenSource* result = nullptr) {
        return failureOf([&] {
            const auto source =
                Owner::read([&] { return samples.at(std::min(taken++, samples.size() - 1)); },
                            [&](const Window& window) { return answers.at(window.id); },
                            [&](const Window& window, const Owner::Notice& notice) { confirmed.emplace_back(window, notice); });
            if (result) *result = source;
        });
    }
};

TEST(TransientOwnerTest, TheOneFullscreenCandidateBehindTheNoticeIsTheSource) {
    const Window ownSecond{9, 400, 9000};
    ScriptedOwnerRead read{{sampleWith({kSource, ownSecond})}, {{7, true}, {9, std::nullopt}}};
    NativeFullscreenSource source;
    EXPECT_EQ(read.run(&source), std::nullopt);
    EXPECT_EQ(source, kFullscreen);
    ASSERT_EQ(read.confirmed.size(), 2u) << "confirmed after each sample";
    EXPECT_EQ(read.confirmed[1].first, kSource);
    EXPECT_EQ(read.taken, 2u);
}

TEST(TransientOwnerTest, AnAmbiguousOrChangingSceneIsRefused) {
    const Window other{8, 401, 77};
    const Window ownSecond{9, 400, 9000};
    const struct {
        const char* name;
        std::vector<Owner::Sample> samples;
        std::map<uint32_t, Owner::FullscreenAnswer> answers;
        Failure::Case expected;
    } cases[] = {
        {"two fullscreen windows", {sampleWith({kSource, other})}, {{7, true}, {8, true}}, Failure::Case::unavailable},
        {"no fullscreen window", {sampleWith({kSource, other})}, {{7, false}, {8, false}}, Failure::Case::unavailable},
        {"another process undetermined",
         {sampleWith({kSource, other})},
         {{7, true}, {8, std::nullopt}},
         Failure::Case::unavailable},
        {"a window arriving between the samples",
         {sampleWith({kSource}), sampleWith({kSource, ownSecond})},
         {{7, true}, {9, false}},
         Failure::Case::changed},
        {"a sample that is not consistent",
         {sampleWith({kSource, Window{0, 400, 9000}})},
         {{7, true}, {0, false}},
         Failure::Case::unavailable},
    };
    for (const auto& c : cases) {
        ScriptedOwnerRead read{c.samples, c.answers};
        EXPECT_EQ(read.run(), c.expected) << c.name;
    }

    // Another notice in the second sample: another pid or start time.
    auto replaced = sampleWith({kSource});
    replaced.notice.birth += 1;
    ScriptedOwnerRead renewed{{sampleWith({kSource}), replaced}, {{7, true}}};
    EXPECT_EQ(renewed.run(), Failure::Case::changed);

    // An answer that changes between the two classifications.
    ScriptedOwnerRead flipping{{sampleWith({kSource, ownSecond})}, {{7, true}, {9, false}}};
    int asked = 0;
    const auto outcome = failureOf([&] {
        Owner::read([&] { return flipping.samples.front(); },
                    [&](const Window& window) -> Owner::FullscreenAnswer {
                        if (window.id == 9 && asked++ > 0) return std::nullopt;
                        return flipping.answers.at(window.id);
                    },
                    [](const Window&, const Owner::Notice&) {});
    });
    EXPECT_EQ(outcome, Failure::Case::changed);
}

TEST(TransientOwnerTest, ASampleValidatesItsNoticeRouteAndCandidates) {
    EXPECT_EQ(failureOf([] { sampleWith({kSource}).validate(); }), std::nullopt);
    const std::vector<std::pair<const char*, std::function<void(Owner::Sample&)>>> refusals = {
        {"another executable", [](auto& s) { s.notice.executable = "/bin/other"; }},
        {"no birth", [](auto& s) { s.notice.birth = 0; }},
        {"display 0", [](auto& s) { s.display = 0; }},
        {"display offline", [](auto& s) { s.route.online = {2}; }},
        {"another current Space", [](auto& s) { s.current = kDesktop; }},
        {"a candidate of the notice",
         [](auto& s) {
             s.candidates.insert(Window{11, 300, 5000});
         }},
        {"a candidate without birth",
         [](auto& s) {
             s.candidates.insert(Window{11, 401, 0});
         }},
        {"513 candidates",
         [](auto& s) {
             for (uint32_t id = 100; id < 613; ++id) s.candidates.insert(Window{id, 401, 77});
         }},
    };
    for (const auto& [name, change] : refusals) {
        auto sample = sampleWith({kSource});
        change(sample);
        EXPECT_EQ(failureOf([&] { sample.validate(); }), Failure::Case::unavailable) << name;
    }
}

}  // namespace
