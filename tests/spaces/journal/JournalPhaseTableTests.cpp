// Every journal operation against every state an intent, a frame intent or an
// owned-display record can be in, each on a fresh run: an accepted operation
// writes a ledger that opens again; a refused one throws its case and leaves
// "intents.json", the in-memory ledger and the journal's health untouched.
#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/journal/JournalFixtures.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;

// What one operation does in one state.
struct Outcome {
    std::optional<Case> error;
    bool writes = true;
};
const Outcome ok{};
Outcome no(Case error) { return Outcome{error, false}; }

// The ids a state was built with.
struct Ids {
    platform::Uuid intent;
    platform::Uuid frame;
    platform::Uuid display;
};

using StateSetup = std::function<Ids(DurableJournal&)>;
using Operation = std::function<void(DurableJournal&, const Ids&)>;

struct Row {
    const char* operation;
    Operation act;
    std::vector<Outcome> outcomes;  // one per state, in the order of the states
};

// A state reached from `before` by one more operation.
StateSetup then(StateSetup before, Operation step) {
    return [=](DurableJournal& journal) {
        const Ids ids = before(journal);
        step(journal, ids);
        return ids;
    };
}

class JournalPhaseTableTest : public RunDirectoryTest {
protected:
    void check(const std::vector<std::pair<const char*, StateSetup>>& states, const std::vector<Row>& rows) {
        int index = 0;
        for (const auto& row : rows) {
            ASSERT_EQ(row.outcomes.size(), states.size()) << row.operation;
            for (size_t state = 0; state < states.size(); ++state) {
                const auto directory = freshRun("case-" + std::to_string(index++));
                DurableJournal journal(directory, JournalOpening::createIfMissing, RunRetirementReceipts::check());
                const Ids ids = states[state].second(journal);
                checkOne(journal, ids, row, row.outcomes[state], std::string(row.operation) + " when " + states[state].first);
            }
        }
    }

private:
    static ino_t inodeOf(const std::filesystem::path& file) {
        struct stat status {};
        ::stat(file.c_str(), &status);
        return status.st_ino;
    }

    static void checkOne(DurableJournal& journal, const Ids& ids, const Row& row, const Outcome& expected, const std::string& what) {
        const auto file = journal.file();
        const std::string bytes = readAll(file);
        const ino_t inode = inodeOf(file);
        ASSERT_EQ(journal.ledger().encode(), bytes) << what;
        std::optional<Case> error;
        try {
            row.act(journal, ids);
        } catch (const JournalError& thrown) {
            error = thrown.value();
        }
        EXPECT_EQ(error, expected.error) << what;
        EXPECT_FALSE(journal.poisoned()) << what;
        if (!expected.writes) {
            EXPECT_EQ(readAll(file), bytes) << what;
            EXPECT_EQ(inodeOf(file), inode) << what;
            EXPECT_EQ(journal.ledger().encode(), bytes) << what;
            return;
        }
        // Every commit renames a new file over the journal, even with equal bytes.
        EXPECT_NE(inodeOf(file), inode) << what;
        EXPECT_EQ(journal.persisted(), readAll(file)) << what;
        EXPECT_NO_THROW(DurableJournal(journal.directory(), JournalOpening::existingOnly, RunRetirementReceipts::check())) << what;
    }
};

const Window kMoved = window(41);
Snapshot movedHome() { return movedTo(twoDisplays(), kMoved, 11); }

Ids prepared(DurableJournal& journal) {
    const auto id = journal.prepare(Command::move(kMoved, 10, 11), twoDisplays(), kAuthority);
    journal.recordMoveQualification(id, Rect{100, 100, 800, 600}, std::nullopt, std::nullopt, std::nullopt);
    return Ids{id, {}, {}};
}
const StateSetup unknown = then(prepared, [](auto& journal, auto& ids) { journal.markUnknown(ids.intent); });
const StateSetup leased = then(unknown,
                                    [](auto& journal, auto& ids) { journal.recordCompatLease(ids.intent, CompatLease{11, 5}); });
const StateSetup confirmed = then(unknown,
                                    [](auto& journal, auto& ids) { journal.reconcile(ids.intent, movedHome(), kAuthority); });
const StateSetup cancelled = then(prepared, [](auto& journal, auto& ids) { journal.cancelPrepared(ids.intent); });
const StateSetup relinquished = then(confirmed, [](auto& journal, auto& ids) { journal.relinquishMove(ids.intent); });

TEST_F(JournalPhaseTableTest, MoveIntents) {
    using Stage = MoveDispatchTelemetry::Stage;
    const Outcome U = no(Case::unresolved);
    const Outcome P = no(Case::invalidProof);
    const std::vector<std::pair<const char*, StateSetup>> states = {
        {"prepared", prepared}, {"effectUnknown", unknown},  {"leased", leased},
        {"confirmed", confirmed}, {"cancelled", cancelled}, {"relinquished", relinquished},
    };
    const std::vector<Row> rows = {
        {"markUnknown", [](auto& j, auto& ids) { j.markUnknown(ids.intent); }, {ok, U, U, U, U, U}},
        {"recordCompatLease", [](auto& j, auto& ids) { j.recordCompatLease(ids.intent, CompatLease{11, 5}); }, {P, ok, P, P, P, P}},
        {"recordMoveDispatch notEntered",
         [](auto& j, auto& ids) { j.recordMoveDispatch(ids.intent, Stage::notEntered, std::nullopt); }, {P, ok, ok, P, P, P}},
        {"recordMoveDispatch armed first", [](auto& j, auto& ids) { j.recordMoveDispatch(ids.intent, Stage::armed, std::nullopt); },
         {P, P, P, P, P, P}},
        {"recordMoveQualification original again",
         [](auto& j, auto& ids) { j.recordMoveQualification(ids.intent, Rect{0, 0, 10, 10}, std::nullopt, std::nullopt, std::nullopt); },
         {P, P, P, P, P, P}},
        {"recordMoveQualification result",
         [](auto& j, auto& ids) {
             j.recordMoveQualification(ids.intent, std::nullopt, BridgeMoveResult{{"attempted", 1}}, std::nullopt, std::nullopt);
         },
         {P, ok, ok, P, P, P}},
        {"recordMoveQualification accepted",
         [](auto& j, auto& ids) { j.recordMoveQualification(ids.intent, std::nullopt, std::nullopt, std::nullopt, Rect{5, 5, 800, 600}); },
         {P, P, P, ok, P, ok}},
        {"clearCompatLease", [](auto& j, auto& ids) { j.clearCompatLease(ids.intent, CompatLease{11, 5}, 0); }, {P, P, ok, P, P, P}},
        {"reconcile", [](auto& j, auto& ids) { j.reconcile(ids.intent, movedHome(), kAuthority); }, {U, ok, U, U, U, U}},
        {"cancelPrepared", [](auto& j, auto& ids) { j.cancelPrepared(ids.intent); }, {ok, P, P, P, P, P}},
        {"relinquishMove", [](auto& j, auto& ids) { j.relinquishMove(ids.intent); }, {P, P, P, ok, P, ok}},
        {"prepare a new move", [](auto& j, auto&) { j.prepare(Command::move(window(42), 11, 10), twoDisplays(), kAuthority); },
         {U, U, U, ok, ok, ok}},
        {"prepare the reverse",
         [](auto& j, auto& ids) { j.prepare(Command::move(kMoved, 11, 10), movedHome(), kAuthority, ids.intent); },
         {P, P, P, ok, P, P}},
    };
    check(states, rows);
}

Ids framePrepared(DurableJournal& journal) { return Ids{{}, journal.prepareFrame(window(42), 11, kOriginal, kTile), {}}; }
const StateSetup frameUnknown = then(framePrepared,
                                    [](auto& journal, auto& ids) { journal.markFrameUnknown(ids.frame); });
const StateSetup frameConfirmed = then(frameUnknown,
                                    [](auto& journal, auto& ids) { journal.appliedFrame(ids.frame, Rect{1, 0, 960, 1080}); });
const StateSetup frameRestored = then(frameConfirmed,
                                    [](auto& journal, auto& ids) { journal.restoredFrame(ids.frame); });

TEST_F(JournalPhaseTableTest, FrameIntents) {
    const Outcome U = no(Case::unresolved);
    const Outcome P = no(Case::invalidProof);
    // The stale open intent is closed as restored, and the call still refuses.
    const Outcome closed{Case::invalidProof, true};
    const std::vector<std::pair<const char*, StateSetup>> states = {
        {"prepared", framePrepared}, {"effectUnknown", frameUnknown}, {"confirmed", frameConfirmed}, {"restored", frameRestored}};
    const std::vector<Row> rows = {
        {"markFrameUnknown", [](auto& j, auto& ids) { j.markFrameUnknown(ids.frame); }, {ok, P, P, P}},
        {"appliedFrame", [](auto& j, auto& ids) { j.appliedFrame(ids.frame, kTile); }, {P, ok, P, P}},
        {"restoredFrame", [](auto& j, auto& ids) { j.restoredFrame(ids.frame); }, {ok, ok, ok, ok}},
        {"prepareFrame where it was applied", [](auto& j, auto&) { j.prepareFrame(window(42), 11, Rect{2, 1, 961, 1079}, kOriginal); },
         {U, U, ok, ok}},
        {"prepareFrame on another Space", [](auto& j, auto&) { j.prepareFrame(window(42), 10, Rect{1, 0, 960, 1080}, kOriginal); },
         {U, U, closed, ok}},
        {"prepareFrame 3 points away", [](auto& j, auto&) { j.prepareFrame(window(42), 11, Rect{4, 0, 960, 1080}, kOriginal); },
         {U, U, closed, ok}},
        {"prepareFrame of another window", [](auto& j, auto&) { j.prepareFrame(window(41), 10, kOriginal, kTile); }, {ok, ok, ok, ok}},
    };
    check(states, rows);
}

Ids begun(DurableJournal& journal) {
    journal.beginOwnedDisplay(ownedBinding());
    return Ids{{}, {}, ownedBinding().id};
}
const StateSetup armed = then(begun, [](auto& journal, auto& ids) { journal.armOwnedDisplay(ids.display); });
const StateSetup displayObserved = then(armed,
                                    [](auto& journal, auto& ids) { journal.observeOwnedDisplay(ids.display, 9, kSurfaceUUID, preimage(1, 9)); });
const StateSetup displayCancelled = then(begun,
                                    [](auto& journal, auto& ids) { journal.cancelUnarmedOwnedDisplay(ids.display); });
const StateSetup released = then(displayObserved,
                                    [](auto& journal, auto& ids) { journal.finishOwnedDisplay(ids.display, releaseOf(*journal.ledger().ownedDisplay)); });

TEST_F(JournalPhaseTableTest, OwnedDisplayRecord) {
    const Outcome U = no(Case::unresolved);
    const Outcome P = no(Case::invalidProof);
    const Outcome R = no(Case::recoveryOnly);
    auto release = [] {
        auto record = NativeOwnedDisplayPreparation{ownedBinding()};
        record.surface = 9;
        record.surfaceUUID = kSurfaceUUID;
        return releaseOf(record);
    };
    const std::vector<std::pair<const char*, StateSetup>> states = {{"begun", begun},
                                                                    {"armed", armed},
                                                                    {"observed", displayObserved},
                                                                    {"cancelled", displayCancelled},
                                                                    {"released", released}};
    const std::vector<Row> rows = {
        {"beginOwnedDisplay", [](auto& j, auto&) { j.beginOwnedDisplay(ownedBinding()); }, {R, R, R, R, R}},
        {"armOwnedDisplay", [](auto& j, auto& ids) { j.armOwnedDisplay(ids.display); }, {ok, U, U, U, U}},
        {"observeOwnedDisplay",
         [](auto& j, auto& ids) { j.observeOwnedDisplay(ids.display, 9, kSurfaceUUID, preimage(1, 9) + " "); }, {P, ok, ok, P, P}},
        {"observeOwnedDisplay of another surface",
         [](auto& j, auto& ids) { j.observeOwnedDisplay(ids.display, 8, kSurfaceUUID, preimage(1, 8)); }, {P, ok, P, P, P}},
        {"cancelUnarmedOwnedDisplay", [](auto& j, auto& ids) { j.cancelUnarmedOwnedDisplay(ids.display); }, {ok, U, U, ok, U}},
        {"finishOwnedDisplay", [&](auto& j, auto& ids) { j.finishOwnedDisplay(ids.display, release()); }, {P, P, ok, P, P}},
        {"armOwnedDisplay of another record", [](auto& j, auto&) { j.armOwnedDisplay(platform::Uuid::random()); }, {R, R, R, R, R}},
        {"prepare", [](auto& j, auto&) { j.prepare(Command::create(1), twoDisplays(), kAuthority); }, {R, R, R, R, R}},
        {"prepareFrame", [](auto& j, auto&) { j.prepareFrame(window(42), 11, kOriginal, kTile); }, {R, R, R, R, R}},
    };
    check(states, rows);
}

}  // namespace
