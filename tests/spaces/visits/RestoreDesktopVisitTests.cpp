#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"
#include "tests/spaces/ScriptedVisitAdapter.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/RunTask.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;
using Failure = NativeSpaceFailure::Case;
using Phase = DesktopVisitRecord::Phase;

const Rect kBounds{0, 25, 1512, 957};
const Authority kAuthority{7, 3, true};

// Display 1 shows desktop 10 of twoDisplays(); windows 41 (on 10) and 42 (on 11)
// have frames.
class RestoreDesktopVisitTest : public RunDirectoryTest {
protected:
    void SetUp() override {
        RunDirectoryTest::SetUp();
        reset();
    }
    // A fresh desktop and no visit journal.
    void reset() {
        std::filesystem::remove(run() / DesktopVisitJournal::kRestoreVisits);
        adapter = std::make_shared<ScriptedVisitAdapter>();
        adapter->desktop = twoDisplays();
        adapter->currents = {{1, 10}, {2, 20}};
        adapter->displayBounds = {{1, kBounds}, {2, kBounds}};
        adapter->frames = {{window(41), Rect{100, 100, 800, 600}}, {window(42), Rect{200, 150, 700, 500}}};
    }

    std::unique_ptr<RestoreDesktopVisit> navigator(bool navigationOnly = false) {
        return std::make_unique<RestoreDesktopVisit>(adapter, run(), 1, DesktopVisitJournal::kRestoreVisits, navigationOnly, RunRetirementReceipts::check());
    }
    DesktopVisitLedger onDisk() const { return DesktopVisitJournal::decode(readAll(run() / DesktopVisitJournal::kRestoreVisits)); }
    Snapshot select(RestoreDesktopVisit& visit, uint64_t target, std::function<bool()> valid = [] { return true; },
                    platform::CancellationToken cancellation = {}) {
        return runTask(visit.select(target, false, std::move(valid), cancellation));
    }

    std::shared_ptr<ScriptedVisitAdapter> adapter;
};

TEST_F(RestoreDesktopVisitTest, ASelectionIsJournaledUnknownBeforeThePressAndConfirmedAfterTheReadBack) {
    const auto visit = navigator();
    EXPECT_EQ(onDisk().original, 10u);
    EXPECT_EQ(onDisk().baseline, twoDisplays());
    EXPECT_EQ(visit->returnOrigin(), 10u);

    std::optional<DesktopVisitLedger> atPress;
    adapter->afterPress = [&] { atPress = onDisk(); };
    const Snapshot observed = select(*visit, 11);
    ASSERT_TRUE(atPress);
    ASSERT_EQ(atPress->visits.size(), 1u);
    EXPECT_EQ(atPress->visits[0].phase, Phase::unknown);
    EXPECT_EQ(adapter->presses, std::vector<uint64_t>{11});
    EXPECT_EQ(observed, twoDisplays());
    const auto ledger = onDisk();
    ASSERT_EQ(ledger.visits.size(), 1u);
    EXPECT_EQ(ledger.visits[0], (DesktopVisitRecord{atPress->visits[0].id, 10, 11, Phase::confirmed, twoDisplays().spaces}));
    EXPECT_FALSE(visit->unknown());
    EXPECT_FALSE(RunHolds::visitJournalsHold(run()));

    select(*visit, 11);  // already there: nothing pressed or written
    EXPECT_EQ(adapter->presses.size(), 1u);
    EXPECT_EQ(onDisk().visits.size(), 1u);
    select(*visit, 10);
    EXPECT_EQ(onDisk().visits.back().from, 11u);
    EXPECT_EQ(onDisk().visits.back().to, 10u);
    EXPECT_EQ(adapter->presses, (std::vector<uint64_t>{11, 10}));
}

TEST_F(RestoreDesktopVisitTest, RefusesBeforeThePressWithoutARecord) {
    platform::CancellationToken cancelled;
    cancelled.cancel();
    struct Refusal {
        const char* what;
        std::function<void(RestoreDesktopVisit&)> select;
        std::optional<Case> journal;
        std::optional<Failure> failure;
    };
    const std::vector<Refusal> refusals = {
        {"invalid", [&](RestoreDesktopVisit& v) { select(v, 11, [] { return false; }); }, Case::unresolved, {}},
        {"cancelled", [&](RestoreDesktopVisit& v) { select(v, 11, [] { return true; }, cancelled); }, Case::unresolved, {}},
        {"invalid after the reading",
         [&](RestoreDesktopVisit& v) {
             int asked = 0;
             select(v, 11, [&] { return ++asked < 2; });
         },
         Case::unresolved, {}},
        {"a Space added",
         [&](RestoreDesktopVisit& v) {
             adapter->desktop.spaces.push_back(Space{13, 1, true});
             select(v, 11);
         },
         {}, Failure::identityChanged},
        {"the display moved on by someone else",
         [&](RestoreDesktopVisit& v) {
             adapter->currents[1] = 11;
             select(v, 11);
         },
         {}, Failure::identityChanged},
        {"a Space of another display", [&](RestoreDesktopVisit& v) { select(v, 20); }, Case::invalidProof, {}},
        {"an unknown Space", [&](RestoreDesktopVisit& v) { select(v, 99); }, Case::invalidProof, {}},
    };
    for (const auto& refusal : refusals) {
        reset();
        const auto visit = navigator();
        if (refusal.journal) {
            EXPECT_EQ(journalErrorOf([&] { refusal.select(*visit); }), *refusal.journal) << refusal.what;
        } else {
            EXPECT_EQ(nativeSpaceFailureOf([&] { refusal.select(*visit); }), *refusal.failure) << refusal.what;
        }
        EXPECT_TRUE(adapter->presses.empty()) << refusal.what;
        EXPECT_TRUE(onDisk().visits.empty()) << refusal.what;
        EXPECT_FALSE(visit->unknown()) << refusal.what;
    }
}

TEST_F(RestoreDesktopVisitTest, AnUnprovenPressStaysUnknownAndStopsEveryLaterSelection) {
    struct Outcome {
        const char* what;
        std::function<void()> arrange;
    };
    const Outcome outcomes[] = {
        {"another desktop shows", [&] { adapter->pressLandsOn = 12; }},
        {"a window moved meanwhile", [&] { adapter->afterPress = [&] { adapter->desktop.membership[window(41)] = {11}; }; }},
        {"the press failed after it was sent",
         [&] { adapter->afterPress = [] { throw NativeSpaceFailure(Failure::unknown); }; }},
    };
    for (const auto& outcome : outcomes) {
        reset();
        const auto visit = navigator();
        outcome.arrange();
        EXPECT_EQ(nativeSpaceFailureOf([&] { select(*visit, 11); }), Failure::unknown) << outcome.what;
        ASSERT_EQ(onDisk().visits.size(), 1u) << outcome.what;
        EXPECT_EQ(onDisk().visits[0].phase, Phase::unknown) << outcome.what;
        EXPECT_TRUE(visit->unknown());
        EXPECT_TRUE(RunHolds::visitJournalsHold(run()));
        adapter->afterPress = nullptr;
        adapter->pressLandsOn.reset();
        adapter->currents[1] = 10;
        EXPECT_EQ(journalErrorOf([&] { select(*visit, 11); }), Case::unresolved) << outcome.what;
        EXPECT_EQ(journalErrorOf([&] { visit->beginPhase(std::nullopt, false, [] { return true; }); }), Case::unresolved);
        EXPECT_EQ(journalErrorOf([&] { visit->beginFrameRestore(platform::Uuid::random()); }), Case::unresolved);
        EXPECT_EQ(adapter->presses.size(), 1u) << outcome.what;
    }
}

TEST_F(RestoreDesktopVisitTest, CreationNeedsTheCurrentSpaceOnTheDisplayAndANewFile) {
    adapter->currents[1] = 20;
    EXPECT_EQ(journalErrorOf([&] { navigator(); }), Case::invalidProof);
    adapter->currents[1] = 0;
    EXPECT_EQ(journalErrorOf([&] { navigator(); }), Case::invalidProof);
    EXPECT_TRUE(entries().empty());
    adapter->currents[1] = 12;  // a fullscreen Space of the display is a Space of it too
    navigator();
    EXPECT_EQ(onDisk().original, 12u);
    EXPECT_EQ(journalErrorOf([&] { navigator(); }), Case::recoveryOnly);
}

TEST_F(RestoreDesktopVisitTest, NavigationOnlyReadsSelectionSnapshotsAndIgnoresTheBounds) {
    const auto visit = navigator(true);
    EXPECT_EQ(adapter->snapshots, 0);
    runTask(visit->select(11, true, [] { return true; }));
    EXPECT_EQ(adapter->snapshots, 0);
    EXPECT_EQ(adapter->selectionSnapshots, 3);
    adapter->displayBounds[1] = Rect{0, 25, 1200, 800};
    runTask(visit->selectForFrame(10, {}, [] { return true; }));
    EXPECT_EQ(adapter->presses, (std::vector<uint64_t>{11, 10}));

    // A phase that is not navigation-only records the bounds, which frame selections then require.
    visit->beginPhase(std::nullopt, false, [] { return true; });
    EXPECT_EQ(visit->returnOrigin(), 10u);
    adapter->displayBounds[1] = kBounds;
    EXPECT_EQ(nativeSpaceFailureOf([&] { runTask(visit->selectForFrame(11, {}, [] { return true; })); }), Failure::cancelled);
    visit->beginPhase(11, true, [] { return true; });
    EXPECT_EQ(visit->returnOrigin(), 11u);
    EXPECT_EQ(journalErrorOf([&] { visit->beginPhase(std::nullopt, true, [] { return false; }); }), Case::unresolved);
}

TEST_F(RestoreDesktopVisitTest, AFrameSelectionRunsTheCallersCheckTwiceBeforeItSelects) {
    const auto visit = navigator();
    int checks = 0;
    runTask(visit->selectForFrame(11, [&] { ++checks; }, [] { return true; }));
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(adapter->presses, std::vector<uint64_t>{11});

    EXPECT_THROW(runTask(visit->selectForFrame(10, [] { throw std::runtime_error("not now"); }, [] { return true; })),
                 std::runtime_error);
    int asked = 0;
    EXPECT_EQ(nativeSpaceFailureOf([&] { runTask(visit->selectForFrame(10, [] {}, [&] { return ++asked < 2; })); }), Failure::cancelled);
    EXPECT_EQ(adapter->presses.size(), 1u);
}

TEST_F(RestoreDesktopVisitTest, FramePreflightVisitsEverySpaceInOrderBeforeAnyWrite) {
    const auto intent = [](const char* id, uint32_t number, uint64_t space, Rect applied) {
        return appliedFrameIntent(id, window(number), space, applied);
    };
    const FrameIntent on11 = intent("A1111111-1111-4111-8111-111111111111", 42, 11, Rect{202.9, 150, 700, 500});
    const FrameIntent on10 = intent("B2222222-2222-4222-8222-222222222222", 41, 10, Rect{100, 100, 800, 600});
    const auto preflight = [&](std::vector<FrameIntent> intents) {
        std::filesystem::remove(run() / DesktopVisitJournal::kRestoreVisits);
        adapter->currents[1] = 11;
        adapter->presses.clear();
        const auto visit = navigator();
        runTask(visit->preflightFrames(std::move(intents), {}, [] { return true; }));
    };
    preflight({on11, on10});
    EXPECT_EQ(adapter->presses, (std::vector<uint64_t>{10, 11})) << "ascending Space ids";

    struct Broken {
        const char* what;
        std::function<void(std::vector<FrameIntent>&)> change;
    };
    const std::vector<Broken> broken = {
        {"a frame off by exactly 3 points", [](auto& i) { i[0].applied = FrameBox::from(Rect{203, 150, 700, 500}); }},
        {"a frame drifted more", [](auto& i) { i[1].applied = FrameBox::from(Rect{100, 100, 810, 600}); }},
        {"no applied frame", [](auto& i) { i[0].applied.reset(); }},
        {"not confirmed", [](auto& i) { i[0].phase = IntentPhase::effectUnknown; }},
        {"already restored", [](auto& i) { i[1].restored = true; }},
        {"a window on another Space", [](auto& i) { i[1].space = 11; }},
        {"a window gone", [](auto& i) { i[1].window = window(43); }},
        {"one id twice", [](auto& i) { i[1].id = i[0].id; }},
        {"129 intents",
         [](auto& i) {
             while (i.size() < 129) {
                 i.push_back(i[1]);
                 i.back().id = platform::Uuid::random();
             }
         }},
    };
    for (const auto& b : broken) {
        std::vector<FrameIntent> intents{on11, on10};
        b.change(intents);
        EXPECT_EQ(journalErrorOf([&] { preflight(intents); }), Case::invalidProof) << b.what;
    }
}

TEST_F(RestoreDesktopVisitTest, ObservesEachWindowOnItsOwnSpace) {
    const auto visit = navigator();
    const auto [observed, frames] = runTask(visit->observeFrames({window(42), window(41)}, {}, [] { return true; }));
    EXPECT_EQ(adapter->presses, std::vector<uint64_t>{11}) << "10 is current already";
    EXPECT_EQ(observed, twoDisplays());
    EXPECT_EQ(frames, (std::map<Window, FrameBox>{{window(41), FrameBox::from(Rect{100, 100, 800, 600})},
                                                  {window(42), FrameBox::from(Rect{200, 150, 700, 500})}}));
    adapter->desktop.membership[window(41)] = {10, 11};
    EXPECT_EQ(journalErrorOf([&] { runTask(visit->observeFrames({window(41)}, {}, [] { return true; })); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { runTask(visit->observeFrames({window(42), window(42)}, {}, [] { return true; })); }),
              Case::invalidProof);
}

TEST_F(RestoreDesktopVisitTest, AFrameRestoreUnderWayStopsSelectionsUntilItFinishes) {
    const auto visit = navigator();
    const auto restore = uuid("C3333333-3333-4333-8333-333333333333");
    visit->beginFrameRestore(restore);
    EXPECT_TRUE(visit->unknown());
    EXPECT_EQ(journalErrorOf([&] { select(*visit, 11); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { visit->beginFrameRestore(platform::Uuid::random()); }), Case::unresolved);
    visit->finishFrameRestore(restore);
    EXPECT_FALSE(visit->unknown());
    EXPECT_EQ(journalErrorOf([&] { visit->finishFrameRestore(restore); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { visit->beginFrameRestore(restore); }), Case::unresolved);
    select(*visit, 11);
    EXPECT_EQ(adapter->presses, std::vector<uint64_t>{11});
}

TEST_F(RestoreDesktopVisitTest, TakesAConfirmedCreateIntoItsTopologyWithoutWriting) {
    const auto visit = navigator();
    Snapshot after = twoDisplays();
    after.spaces.insert(after.spaces.begin() + 3, Space{13, 1, true});
    DurableJournal journal(freshRun("intents"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto id = journal.prepare(Command::create(1), twoDisplays(), kAuthority);
    journal.markUnknown(id);
    journal.reconcile(id, after, kAuthority);
    const Intent create = journal.intents()[0];
    const std::string visitBytes = readAll(run() / DesktopVisitJournal::kRestoreVisits);

    struct Refusal {
        const char* what;
        std::function<void(Intent&)> change;
        std::function<bool()> valid;
    };
    const std::vector<Refusal> refusals = {
        {"not the stored intent", [](Intent& i) { i.before.membership.clear(); }, [] { return true; }},
        {"invalid", [](Intent&) {}, [] { return false; }},
        {"not read live", [](Intent&) {}, [] { return true; }},
    };
    for (const auto& refusal : refusals) {
        Intent changed = create;
        refusal.change(changed);
        EXPECT_EQ(journalErrorOf([&] { visit->acceptConfirmedCreate(changed, journal, refusal.valid); }), Case::invalidProof)
            << refusal.what;
    }
    EXPECT_EQ(journalErrorOf([&] { select(*visit, 13); }), Case::invalidProof) << "the new desktop is not known yet";

    adapter->desktop = after;
    visit->acceptConfirmedCreate(create, journal, [] { return true; });
    EXPECT_EQ(visit->topology(), after.spaces);
    EXPECT_EQ(readAll(run() / DesktopVisitJournal::kRestoreVisits), visitBytes);
    select(*visit, 13);
    EXPECT_EQ(onDisk().visits.back().to, 13u);
    EXPECT_EQ(journalErrorOf([&] { visit->acceptConfirmedCreate(create, journal, [] { return true; }); }), Case::invalidProof)
        << "its before Spaces are no longer the topology";
}

}  // namespace
