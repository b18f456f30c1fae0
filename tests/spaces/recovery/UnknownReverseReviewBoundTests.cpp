#include <gtest/gtest.h>

#include "native/SpacesRuntime/journal/LocalUnknownReverseInspection.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

const std::vector<Space> kDesks{Space{10, 1, true}, Space{11, 1, true}};

// `count` windows each moved from desktop 10 to 11 and confirmed, then the
// first one's move back ended unknown; every window is still on 11.
struct ManyMoves {
    Ledger ledger;
    platform::Uuid back;
    RawSpaceObservation observation;
};

ManyMoves manyMoves(uint32_t count) {
    ManyMoves made{ledgerOf({})};
    Membership now;
    for (uint32_t number = 1; number <= count; ++number) {
        Intent forward;
        forward.id = platform::Uuid::random();
        forward.command = Command::move(window(number), 10, 11);
        forward.before = Snapshot{kDesks, {{window(number), {10}}}};
        forward.authority = Authority{7, 3, true};
        forward.phase = IntentPhase::confirmed;
        forward.after = movedTo(forward.before, window(number), 11);
        made.ledger.intents.push_back(forward);
        now[window(number)] = {11};
    }
    Intent back;
    back.id = made.back = platform::Uuid::random();
    back.command = Command::move(window(1), 11, 10);
    back.before = Snapshot{kDesks, {{window(1), {11}}}};
    back.authority = Authority{7, 3, true};
    back.reverseOf = made.ledger.intents.front().id;
    back.phase = IntentPhase::effectUnknown;
    made.ledger.intents.push_back(back);
    made.observation = rawObservation(kDesks, now);
    return made;
}

TEST(UnknownReverseReviewBoundTest, FortyEightMovedWindowsAreReviewedAndAFortyNinthIsRefused) {
    const auto inspect = [](const ManyMoves& made) {
        const std::string bytes = made.ledger.encode();
        EXPECT_LE(bytes.size(), 200'000u) << "refused for its number of windows, not its size";
        return LocalUnknownReverseInspection::inspect(made.back, made.ledger.intents, {}, bytes, made.observation, {});
    };
    const auto review = inspect(manyMoves(48));
    ASSERT_EQ(review.freshMoves.size(), 48u);
    EXPECT_EQ(review.freshMoves.front(), (FreshLocalRestoreMove{window(1), 11, 10}));
    EXPECT_EQ(review.freshMoves.back(), (FreshLocalRestoreMove{window(48), 11, 10}));
    EXPECT_EQ(journalErrorOf([&] { inspect(manyMoves(49)); }), JournalError::Case::invalidProof);
}

}  // namespace
