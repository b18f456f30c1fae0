#include <gtest/gtest.h>

#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/ledger/LocalCreateAbandonment.h"
#include "native/SpacesRuntime/journal/LocalUnknownReverseInspection.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

// `count` windows, each moved from desktop 10 to 11 and confirmed; the last
// move's reverse is unknown.
std::vector<Intent> movedWindows(uint32_t count, Snapshot* base) {
    base->spaces = {Space{10, 1, true}, Space{11, 1, true}, Space{20, 2, true}};
    for (uint32_t id = 1; id <= count; ++id) base->membership[window(id)] = {10};
    std::vector<Intent> intents;
    for (uint32_t id = 1; id <= count; ++id) {
        Intent forward = confirmedMove("11111111-2222-4333-8444-555555555555", window(id), 10, 11, *base);
        forward.id = platform::Uuid::random();
        intents.push_back(forward);
    }
    Intent back = preparedIntent("66666666-7777-4888-9999-AAAAAAAAAAAA", Command::move(window(count), 11, 10), *base);
    back.reverseOf = intents.back().id;
    back.phase = IntentPhase::effectUnknown;
    intents.push_back(back);
    return intents;
}

RawSpaceObservation allOn(const Snapshot& base, uint64_t space) {
    std::vector<RawSpaceWindow> windows;
    for (const auto& [w, spaces] : base.membership) windows.push_back(RawSpaceWindow{w, {space}});
    return RawSpaceObservation::make(base.spaces, windows, std::nullopt, std::nullopt, true);
}

TEST(LocalUnknownReverseReviewTest, BoundsAndShapes) {
    Snapshot base;
    auto intents = movedWindows(48, &base);
    const auto selected = intents.back().id;
    const auto review = LocalUnknownReverseInspection::inspect(selected, intents, {}, "", allOn(base, 11), {});
    ASSERT_EQ(review.freshMoves.size(), 48u);
    EXPECT_EQ(review.freshMoves.front().window.id, 1u);  // sorted by window number

    Snapshot more;
    auto tooMany = movedWindows(49, &more);
    EXPECT_EQ(journalErrorOf([&] { LocalUnknownReverseInspection::inspect(tooMany.back().id, tooMany, {}, "", allOn(more, 11), {}); }),
              JournalError::Case::invalidProof);

    using Change = std::function<void(std::vector<Intent>&, RawSpaceObservation&)>;
    const std::pair<const char*, Change> refused[] = {
        {"a window moved twice", [](auto& i, auto&) { i.insert(i.begin(), i.front()); i.front().id = platform::Uuid::random(); }},
        {"a move across displays", [](auto& i, auto&) { i.front().command.to = 20; }},
        {"a Space no longer ordinary", [](auto&, auto& o) { o.spaces[0].ordinary = false; }},
        {"a prepared intent", [](auto& i, auto&) { i.front().phase = IntentPhase::prepared; i.front().after.reset(); }},
        {"a lease", [](auto& i, auto&) { i.back().compatLease = CompatLease{10, 1}; }},
        {"a create not cancelled", [](auto& i, auto&) { i.insert(i.begin(), preparedIntent("BBBBBBBB-CCCC-4DDD-8EEE-FFFFFFFFFFFF", Command::create(1))); }},
        {"one pass", [](auto&, auto& o) { o.twoCompletePasses = false; }},
    };
    for (const auto& [what, change] : refused) {
        auto changed = intents;
        auto observation = allOn(base, 11);
        change(changed, observation);
        EXPECT_EQ(journalErrorOf([&] { LocalUnknownReverseInspection::inspect(selected, changed, {}, "", observation, {}); }),
                  JournalError::Case::invalidProof)
            << what;
    }
    EXPECT_EQ(journalErrorOf([&] {
                  LocalUnknownReverseInspection::inspect(selected, intents, {}, std::string(200'001, ' '), allOn(base, 11), {});
              }),
              JournalError::Case::invalidProof);
    EXPECT_NO_THROW(LocalUnknownReverseInspection::inspect(selected, intents, {}, std::string(200'000, ' '), allOn(base, 11), {}));
    // A window on both Spaces is skipped, not refused.
    auto both = allOn(base, 11);
    both.windows[0].membership = {10, 11};
    EXPECT_EQ(LocalUnknownReverseInspection::inspect(selected, intents, {}, "", both, {}).skipped.at(1), "membership-changed");
}

TEST(LocalCreateAbandonmentTest, ListsWhatChangedSinceTheIntent) {
    const Snapshot before{{Space{10, 1, true}, Space{11, 1, true}, Space{12, 1, false}}, {{window(41), {10}}, {window(42), {11}}}};
    // Desktop 11 vanished with window 42 on it.
    const auto observation = RawSpaceObservation::make({Space{10, 1, true}, Space{12, 1, false}}, {RawSpaceWindow{window(41), {10}}},
                                                       std::nullopt, std::nullopt, true);
    const auto record = LocalCreateAbandonment::inspect(before, observation, LocalSpaceAuthority{3, 4});
    EXPECT_EQ(record.changedHistoricalWindows, std::vector<Window>{window(42)});
    EXPECT_EQ(record.removedHistoricalSpaces, std::vector<uint64_t>{11});
    auto onePass = observation;
    onePass.twoCompletePasses = false;
    EXPECT_EQ(journalErrorOf([&] { LocalCreateAbandonment::inspect(before, onePass, {}); }), JournalError::Case::invalidProof);
    const auto blind = LocalCreateAbandonment::inspect(before, std::nullopt, {});
    EXPECT_EQ(blind.changedHistoricalWindows.size(), 2u);
    EXPECT_TRUE(blind.removedHistoricalSpaces.empty());
    EXPECT_FALSE(platform::JsonFields::parse(platform::JsonWriter::write(blind.toJson())).contains("observation"));
}

}  // namespace
