#include <gtest/gtest.h>

#include "native/SpacesRuntime/model/Failure.h"
#include "native/SpacesRuntime/operations/Planner.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = Failure::Case;

const Authority kAuthority{4, 9, true};
const Window A = window(1), B = window(2), C = window(3), X = window(9);

Failure::Case failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.value();
    }
    ADD_FAILURE() << "no Failure was thrown";
    return Case::invalidReceipt;
}

// Display 1 with the given desktops, a fullscreen Space 12 and desktop 20 of display 2.
Snapshot desktops(std::vector<uint64_t> ids, Membership membership) {
    Snapshot snapshot;
    for (const auto id : ids) snapshot.spaces.push_back(Space{id, 1, true});
    snapshot.spaces.push_back(Space{12, 1, false});
    snapshot.spaces.push_back(Space{20, 2, true});
    snapshot.membership = std::move(membership);
    return snapshot;
}

std::string describe(const Command& command) {
    if (command.isCreate()) return "create " + std::to_string(command.display);
    return "move " + std::to_string(command.window.id) + " " + std::to_string(command.from) + "->" + std::to_string(command.to);
}

// Runs a plan to its end against a machine that does exactly what it is told:
// a create adds desktop 100, 101, ... at the end of the list.
std::vector<std::string> play(Planner& planner, Snapshot machine) {
    std::vector<std::string> commands;
    uint64_t nextDesktop = 100;
    while (auto command = planner.next(machine, kAuthority)) {
        commands.push_back(describe(*command));
        if (command->isCreate()) {
            machine.spaces.push_back(Space{nextDesktop++, command->display, true});
        } else {
            machine.membership[command->window] = {command->to};
        }
        planner.reconcile(machine, kAuthority);
    }
    // Complete: asked again, still nothing.
    EXPECT_FALSE(planner.next(machine, kAuthority).has_value());
    return commands;
}

TEST(PlannerTest, WorkedAllocations) {
    struct Worked {
        const char* what;
        Snapshot snapshot;
        std::vector<Window> local;
        std::optional<std::set<Window>> actionable;
        int capacity;
        bool requiresCreate;
        std::vector<std::string> commands;
    };
    const Worked cases[] = {
        {"create mode: every group gets a new desktop, creates first", desktops({10}, {{A, {10}}, {B, {10}}, {C, {10}}}), {A, B, C},
         std::nullopt, 2, true, {"create 1", "create 1", "move 1 10->100", "move 2 10->100", "move 3 10->101"}},
        {"existing desktops: the first window stays, the second moves to the free desktop",
         desktops({10, 11}, {{A, {10}}, {B, {10}}, {X, {10}}}), {A, B}, std::set<Window>{A, B, X}, 2, false, {"move 2 10->11"}},
        {"existing desktops without room: a create, then the move", desktops({10}, {{A, {10}}, {B, {10}}}), {A, B},
         std::set<Window>{A, B}, 1, true, {"create 1", "move 2 10->100"}},
        {"the first desktop with room, in list order", desktops({11, 10, 13}, {{A, {10}}, {B, {10}}, {C, {11}}}), {A, B, C},
         std::set<Window>{A, B, C}, 1, false, {"move 2 10->13"}},
        {"windows on several Spaces take no room", desktops({10, 11}, {{A, {10}}, {B, {10}}, {X, {10, 11}}}), {A, B},
         std::set<Window>{A, B, X}, 2, false, {}},
        {"desktops of other displays and fullscreen Spaces are never used", desktops({10}, {{A, {10}}, {B, {10}}, {C, {10}}}),
         {A, B, C}, std::set<Window>{A, B, C}, 2, true, {"create 1", "move 3 10->100"}},
    };
    for (const auto& c : cases) {
        Planner planner(c.snapshot, c.local, 1, kAuthority, c.actionable, c.capacity);
        EXPECT_EQ(planner.requiresCreateAtAdmission(), c.requiresCreate) << c.what;
        EXPECT_EQ(play(planner, c.snapshot), c.commands) << c.what;
    }
    Planner three(desktops({10}, {{A, {10}}, {B, {10}}, {C, {10}}}), {A, B, C}, 1, kAuthority, std::nullopt, 2);
    EXPECT_EQ(three.groups(), (std::vector<std::vector<Window>>{{A, B}, {C}}));
}

TEST(PlannerTest, AdmissionLimits) {
    Membership fortyNine;
    std::vector<Window> many;
    for (uint32_t id = 1; id <= 49; ++id) {
        fortyNine[window(id)] = {10};
        many.push_back(window(id));
    }
    const Snapshot crowd = desktops({10}, fortyNine);
    const std::vector<Window> fortyEight(many.begin(), many.begin() + 48);
    std::set<Window> tooMany;
    for (uint32_t id = 1; id <= 513; ++id) tooMany.insert(window(id));
    const Snapshot base = desktops({10, 11}, {{A, {10}}, {B, {11}}, {C, {12}}, {X, {20}}});
    Snapshot duplicateSpace = base;
    duplicateSpace.spaces.push_back(Space{10, 1, true});
    Snapshot twoSpaces = base;
    twoSpaces.membership[A] = {10, 11};

    struct Admission {
        const char* what;
        Snapshot snapshot;
        std::vector<Window> local;
        uint32_t display;
        Authority authority;
        std::optional<std::set<Window>> actionable;
        int capacity;
    };
    const Admission refused[] = {
        {"capacity 0", base, {A}, 1, kAuthority, std::nullopt, 0},
        {"capacity 3", base, {A}, 1, kAuthority, std::nullopt, 3},
        {"an authority without a valid lease", base, {A}, 1, Authority{4, 9, false}, std::nullopt, 1},
        {"no windows", base, {}, 1, kAuthority, std::nullopt, 1},
        {"49 windows", crowd, many, 1, kAuthority, std::nullopt, 2},
        {"a window twice", base, {A, B, A}, 1, kAuthority, std::nullopt, 1},
        {"a Space id twice", duplicateSpace, {A}, 1, kAuthority, std::nullopt, 1},
        {"no desktop of the display", base, {A}, 3, kAuthority, std::nullopt, 1},
        {"a window on two Spaces", twoSpaces, {A}, 1, kAuthority, std::nullopt, 1},
        {"a window on a fullscreen Space", base, {C}, 1, kAuthority, std::nullopt, 1},
        {"a window on another display", base, {X}, 1, kAuthority, std::nullopt, 1},
        {"a window the snapshot does not show", base, {window(77)}, 1, kAuthority, std::nullopt, 1},
        {"an actionable set without a local window", base, {A, B}, 1, kAuthority, std::set<Window>{A}, 1},
        {"an actionable window the snapshot does not show", base, {A}, 1, kAuthority, std::set<Window>{A, window(77)}, 1},
    };
    for (const auto& a : refused) {
        EXPECT_EQ(failureOf([&] { Planner(a.snapshot, a.local, a.display, a.authority, a.actionable, a.capacity); }),
                  Case::invalidSnapshot)
            << a.what;
    }
    EXPECT_NO_THROW(Planner(crowd, fortyEight, 1, kAuthority, std::nullopt, 2));
    Snapshot full = crowd;
    for (const auto& w : tooMany) full.membership[w] = {10};
    EXPECT_EQ(failureOf([&] { Planner(full, {window(1)}, 1, kAuthority, tooMany, 1); }), Case::invalidSnapshot);
    std::set<Window> fiveTwelve(tooMany.begin(), std::prev(tooMany.end()));
    EXPECT_NO_THROW(Planner(full, {window(1)}, 1, kAuthority, fiveTwelve, 1));
}

TEST(PlannerTest, NextAndReconcileAlternateUnderTheirAuthority) {
    const Snapshot start = desktops({10}, {{A, {10}}, {B, {10}}});
    Planner planner(start, {A, B}, 1, kAuthority, std::nullopt, 1);
    EXPECT_EQ(failureOf([&] { planner.reconcile(start, kAuthority); }), Case::invalidReceipt);
    EXPECT_EQ(failureOf([&] { planner.next(desktops({10, 11}, start.membership), kAuthority); }), Case::changed);
    EXPECT_EQ(failureOf([&] { planner.next(start, Authority{4, 10, true}); }), Case::cancelled);
    ASSERT_EQ(planner.next(start, kAuthority), Command::create(1));
    EXPECT_EQ(failureOf([&] { planner.next(start, kAuthority); }), Case::unresolved);
    EXPECT_EQ(failureOf([&] { planner.acceptConfirmedSelectionOrder(start, kAuthority); }), Case::unresolved);
    EXPECT_EQ(failureOf([&] { planner.restoration(start, true); }), Case::unresolved);

    // Results that are not exactly one new desktop of the display are refused,
    // and the plan stays as it was.
    Snapshot created = start;
    created.spaces.push_back(Space{100, 1, true});
    Snapshot twoNew = created;
    twoNew.spaces.push_back(Space{101, 1, true});
    Snapshot fullscreen = start;
    fullscreen.spaces.push_back(Space{100, 1, false});
    Snapshot otherDisplay = start;
    otherDisplay.spaces.push_back(Space{100, 2, true});
    Snapshot reordered = created;
    std::swap(reordered.spaces[1], reordered.spaces[2]);
    Snapshot windowMoved = created;
    windowMoved.membership[B] = {100};
    const std::pair<const char*, Snapshot> unlike[] = {
        {"two new Spaces", twoNew},   {"a fullscreen Space", fullscreen}, {"on another display", otherDisplay},
        {"an old Space moved", reordered}, {"a window moved", windowMoved},
    };
    for (const auto& [what, snapshot] : unlike)
        EXPECT_EQ(failureOf([&, &snapshot = snapshot] { planner.reconcile(snapshot, kAuthority); }), Case::changed) << what;
    EXPECT_EQ(failureOf([&] { planner.reconcile(created, Authority{5, 9, true}); }), Case::cancelled);
    EXPECT_EQ(planner.pending(), Command::create(1));
    planner.reconcile(created, kAuthority);
    EXPECT_EQ(planner.ownedSpaces(), std::vector<uint64_t>{100});

    ASSERT_EQ(planner.next(created, kAuthority), Command::create(1));
    Snapshot both = created;
    both.spaces.push_back(Space{101, 1, true});
    planner.reconcile(both, kAuthority);
    ASSERT_EQ(planner.next(both, kAuthority), Command::move(A, 10, 100));
    // Another window changing too is not what the move did.
    Snapshot alsoB = movedTo(both, A, 100);
    alsoB.membership[B] = {101};
    EXPECT_EQ(failureOf([&] { planner.reconcile(alsoB, kAuthority); }), Case::changed);
    planner.reconcile(movedTo(both, A, 100), kAuthority);
    EXPECT_EQ(planner.ownedMoves(), std::vector<Command>{Command::move(A, 10, 100)});
}

TEST(PlannerTest, ACreateWithEvidenceMayShowStickyWindowsOnTheNewDesktop) {
    const auto evidence = stickyEvidence();
    Planner planner(evidence.before, {window(41), window(42)}, 1, kAuthority, std::nullopt, 2);
    ASSERT_EQ(planner.next(evidence.before, kAuthority), Command::create(1));
    Snapshot after = evidence.before;
    after.spaces.push_back(Space{30, 1, true});
    after.membership[window(43)] = {10, 30};
    EXPECT_EQ(failureOf([&] { planner.reconcile(after, kAuthority); }), Case::changed);
    auto otherBefore = evidence;
    otherBefore.before.membership[window(43)] = {12};
    EXPECT_EQ(failureOf([&] { planner.reconcile(after, kAuthority, otherBefore); }), Case::changed);
    Snapshot appOnNew = after;
    appOnNew.membership[window(41)] = {10, 30};
    EXPECT_EQ(journalErrorOf([&] { planner.reconcile(appOnNew, kAuthority, evidence); }), JournalError::Case::invalidProof);
    planner.reconcile(after, kAuthority, evidence);
    EXPECT_EQ(planner.next(after, kAuthority), Command::move(window(41), 10, 30));
}

TEST(PlannerTest, ASelectedDesktopMayReorderTheSpaces) {
    const Snapshot start = desktops({10, 11}, {{A, {10}}, {B, {10}}});
    Planner planner(start, {A, B}, 1, kAuthority, std::set<Window>{A, B}, 1);
    ASSERT_EQ(planner.next(start, kAuthority), Command::move(B, 10, 11));
    Snapshot reordered = start;
    std::swap(reordered.spaces[0], reordered.spaces[1]);
    Snapshot changed = reordered;
    changed.membership[A] = {11};
    EXPECT_EQ(failureOf([&] { planner.acceptConfirmedSelectionOrder(changed, kAuthority); }), Case::changed);
    EXPECT_EQ(failureOf([&] { planner.acceptConfirmedSelectionOrder(reordered, Authority{4, 10, true}); }), Case::cancelled);
    planner.acceptConfirmedSelectionOrder(reordered, kAuthority);
    EXPECT_EQ(planner.pending(), Command::move(B, 10, 11));
    planner.reconcile(movedTo(reordered, B, 11), kAuthority);
    EXPECT_FALSE(planner.next(movedTo(reordered, B, 11), kAuthority).has_value());
    EXPECT_FALSE(planner.next(movedTo(reordered, B, 11), kAuthority).has_value());
}

TEST(PlannerTest, RestorationSendsBackWhatIsStillWhereThePlanPutIt) {
    const Snapshot start = desktops({10, 11, 13}, {{A, {10}}, {B, {10}}, {C, {10}}});
    Planner planner(start, {A, B, C}, 1, kAuthority, std::set<Window>{A, B, C}, 1);
    EXPECT_EQ(play(planner, start), (std::vector<std::string>{"move 2 10->11", "move 3 10->13"}));
    Snapshot now = movedTo(movedTo(start, B, 11), C, 13);
    EXPECT_EQ(failureOf([&] { planner.restoration(now, false); }), Case::cancelled);
    EXPECT_EQ(planner.restoration(now, true), (std::vector<Command>{Command::move(C, 13, 10), Command::move(B, 11, 10)}));
    now.membership[C] = {13, 11};
    EXPECT_EQ(planner.restoration(now, true), std::vector<Command>{Command::move(B, 11, 10)});
    now.spaces[0].ordinary = false;  // desktop 10 is gone as an ordinary desktop
    EXPECT_TRUE(planner.restoration(now, true).empty());
}

}  // namespace
