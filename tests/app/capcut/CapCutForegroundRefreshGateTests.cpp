#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capcut/CapCutForegroundRefreshGate.h"
#include "native/App/capcut/CapCutPreDisplayExitRecovery.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"

namespace vantoro {
namespace {

const CapCutRefreshIdentity kActive{4194400, 100, 7};
const CapCutRefreshIdentity kOther{4194400, 100, 8};
const CapCutRefreshIdentity kThird{4194401, 200, 9};

// One tick of the canvas monitor as the gate sees it.
struct Tick {
    enum Kind { sighting, emptyConfirmed, emptyUnconfirmed, departure, compatibilityInFront } kind;
    std::optional<CapCutRefreshIdentity> identity;  // seen, or named by the monitor on a departure
};

struct GateCase {
    const char* name;
    std::optional<CapCutRefreshIdentity> active;
    std::vector<Tick> ticks;
    // The tick (0-based) on which the gate fires; none: never.
    std::optional<size_t> firesAt;
};

TEST(CapCutForegroundRefreshGateTest, FiresOnceOnTheSightingsItsRulesName) {
    using T = Tick;
    const std::vector<GateCase> cases{
        {"a new window fires on its second sighting", kActive, {{T::sighting, kOther}, {T::sighting, kOther}}, 1},
        {"the refresh's own window never fires while it has not departed",
         kActive,
         {{T::sighting, kActive}, {T::sighting, kActive}, {T::sighting, kActive}},
         std::nullopt},
        {"an unconfirmed empty observation does not make it depart",
         kActive,
         {{T::sighting, kActive}, {T::emptyUnconfirmed}, {T::sighting, kActive}, {T::sighting, kActive}},
         std::nullopt},
        {"after a confirmed departure the own window fires like any other",
         kActive,
         {{T::sighting, kActive}, {T::emptyConfirmed}, {T::sighting, kActive}, {T::sighting, kActive}},
         3},
        {"alternating windows never fire",
         kActive,
         {{T::sighting, kOther}, {T::sighting, kThird}, {T::sighting, kOther}, {T::sighting, kThird}},
         std::nullopt},
        {"an empty observation between two sightings restarts the count",
         std::nullopt,
         {{T::sighting, kOther}, {T::emptyConfirmed}, {T::sighting, kOther}, {T::sighting, kOther}},
         3},
        {"a compatibility app in front drops the candidate",
         std::nullopt,
         {{T::sighting, kOther}, {T::compatibilityInFront}, {T::sighting, kOther}},
         std::nullopt},
        {"a window warm on two ticks fires on its first sighting",
         kActive,
         {{T::departure, kThird}, {T::departure, kThird}, {T::sighting, kThird}},
         2},
        {"a window warm on one tick only does not",
         kActive,
         {{T::departure, kOther}, {T::departure, kThird}, {T::sighting, kThird}},
         std::nullopt},
        {"alternating windows fire when one of them is warm",
         kActive,
         {{T::departure, kOther}, {T::departure, kOther}, {T::sighting, kThird}, {T::sighting, kOther}},
         3},
        {"a departure with nothing named cools the warm window",
         kActive,
         {{T::departure, kOther}, {T::departure, kOther}, {T::departure, std::nullopt}, {T::sighting, kOther}},
         std::nullopt},
        {"a departed own window fires on its second sighting",
         kActive,
         {{T::departure, std::nullopt}, {T::sighting, kActive}, {T::sighting, kActive}},
         2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto gate = CapCutForegroundRefreshGate::forRefresh(row.active);
        std::optional<size_t> fired;
        for (size_t index = 0; index < row.ticks.size(); ++index) {
            const Tick& tick = row.ticks[index];
            bool fires = false;
            switch (tick.kind) {
                case Tick::sighting: fires = gate.observe(tick.identity, true); break;
                case Tick::emptyConfirmed: fires = gate.observe(std::nullopt, true); break;
                case Tick::emptyUnconfirmed: fires = gate.observe(std::nullopt, false); break;
                case Tick::departure: gate.noteDeparture(tick.identity); break;
                case Tick::compatibilityInFront: gate.noteCompatibilityAppInFront(); break;
            }
            if (fires) {
                EXPECT_FALSE(fired) << "fired twice";
                fired = index;
            }
        }
        EXPECT_EQ(fired, row.firesAt);
    }
}

TEST(CapCutForegroundRefreshGateTest, AFiredGateAnswersFalseEverAfterAndKeepsItsCount) {
    auto gate = CapCutForegroundRefreshGate::forRefresh(std::nullopt);
    gate.observe(kOther, true);
    ASSERT_TRUE(gate.observe(kOther, true));
    EXPECT_FALSE(gate.observe(kOther, true));
    EXPECT_FALSE(gate.observe(kThird, true));
    gate.noteDeparture(kThird);
    gate.noteDeparture(kThird);
    EXPECT_FALSE(gate.observe(kThird, true));
    EXPECT_EQ(gate.count, 2);
    EXPECT_EQ(gate.candidate, kOther);
}

TEST(CapCutPreDisplayExitRecoveryTest, OnlyTheRefreshesHeldFailureWithEveryFlagMayBeRetried) {
    using Case = CapCutRefreshFailure::Case;
    const auto error = [](Case value) { return std::make_exception_ptr(CapCutRefreshFailure(value)); };
    const auto retry = [](std::exception_ptr failure, bool released, bool retained, std::optional<uint64_t> epoch,
                          bool eligible) {
        return CapCutPreDisplayExitRecovery::mayRetry(failure, released, retained, epoch, eligible);
    };
    EXPECT_TRUE(retry(error(Case::held), true, true, 0, true));
    EXPECT_FALSE(retry(error(Case::changed), true, true, 4, true));
    EXPECT_FALSE(retry(error(Case::storage), true, true, 4, true));
    EXPECT_FALSE(retry(std::make_exception_ptr(std::runtime_error("other")), true, true, 4, true));
    EXPECT_FALSE(retry(nullptr, true, true, 4, true));
    EXPECT_FALSE(retry(error(Case::held), false, true, 4, true));
    EXPECT_FALSE(retry(error(Case::held), true, false, 4, true));
    EXPECT_FALSE(retry(error(Case::held), true, true, std::nullopt, true));
    EXPECT_FALSE(retry(error(Case::held), true, true, 4, false));
}

}  // namespace
}  // namespace vantoro
