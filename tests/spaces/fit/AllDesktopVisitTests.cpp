#include <sys/stat.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/fit/AllDesktopVisit.h"
#include "native/SpacesRuntime/fit/DesktopFitFailure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/operations/NativeSpaceTilePlan.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "platform/files/Directories.h"
#include "tests/spaces/ScriptedVisitAdapter.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;
using Failure = NativeSpaceFailure::Case;
using Ownership = AllDesktopVisit::Ownership;
using RestoreLock = AllDesktopVisit::RestoreLock;

const Rect kBounds{0, 25, 1512, 957};
const Rect kStart{100, 100, 800, 600};

// What an action threw: a singleton requirement, a failure or a journal error.
struct Outcome {
    std::optional<std::set<Window>> singletons;
    std::optional<Failure> failure;
    std::optional<Case> journal;
};

Outcome outcomeOf(const std::function<void()>& action) {
    Outcome outcome;
    try {
        action();
    } catch (const DesktopSingletonRequirement& requirement) {
        outcome.singletons = requirement.windows;
    } catch (const NativeSpaceFailure& failure) {
        outcome.failure = failure.value();
    } catch (const JournalError& error) {
        outcome.journal = error.value();
    }
    return outcome;
}

// Display 1 with desktops 10 and 11 and a fullscreen Space 12, display 2 with
// desktop 20; windows 41, 43 and 45 alone on desktop 10, 42 alone on 11, 47
// on the fullscreen Space; desktop 10 current. Each visit gets a new run
// under the Spaces run root, where the writer lock sees it.
// Public, since the tables' steps act on the fixture.
class AllDesktopVisitTest : public VantoroTest {
public:
    void SetUp() override {
        VantoroTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        reset();
    }
    // A fresh desktop and authority; the runs made so far stay.
    void reset() {
        authority = Authority{7, 3, true};
        adapter = std::make_shared<ScriptedVisitAdapter>();
        adapter->desktop =
            Snapshot{{Space{10, 1, true}, Space{11, 1, true}, Space{12, 1, false}, Space{20, 2, true}},
                     {{window(41), {10}}, {window(43), {10}}, {window(45), {10}}, {window(42), {11}}, {window(47), {12}}}};
        adapter->currents = {{1, 10}, {2, 20}};
        adapter->displayBounds = {{1, kBounds}, {2, kBounds}};
        for (uint32_t number : {41, 42, 43, 45, 47}) adapter->frames[window(number)] = kStart;
    }

    void makeVisit(std::set<Window> controlled) {
        run = NativeSpaceStorage::newRun();
        journal = std::make_unique<DurableJournal>(run, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        visit = std::make_unique<AllDesktopVisit>(adapter, *journal, run, 1, std::move(controlled), [this] { return authority; });
    }
    void tile() { runTask(visit->tile()); }
    void restore() {
        runTask(visit->restore(
            [this] {
                return std::optional<LocalSpaceAuthority>({authority.generation, authority.inputEpoch});
            },
            Ownership::exact, RestoreLock::takeOwn, {}));
    }
    void refit() {
        runTask(visit->refit([this] { return authority; }, {}));
    }
    void continueAfterAllocation() {
        runTask(visit->continueAfterSingletonAllocation([this] { return authority; }, {}));
    }
    std::vector<FrameIntent> frameIntents() const { return journal->frameIntents(); }
    Rect cell(int64_t slot, int64_t count) const { return NativeSpaceTilePlan::target(slot, count, kBounds); }

    std::shared_ptr<ScriptedVisitAdapter> adapter;
    Authority authority{7, 3, true};
    std::filesystem::path run;
    std::unique_ptr<DurableJournal> journal;
    std::unique_ptr<AllDesktopVisit> visit;
};

TEST_F(AllDesktopVisitTest, AThirdWindowOnADesktopIsRequiredAloneAndTheRestoreTakesEveryFrameBack) {
    makeVisit({window(41), window(42), window(43), window(45)});
    const Outcome outcome = outcomeOf([&] { tile(); });
    EXPECT_EQ(outcome.singletons, (std::set<Window>{window(45)}));

    EXPECT_EQ(adapter->frames[window(41)], cell(0, 2));
    EXPECT_EQ(adapter->frames[window(43)], cell(1, 2));
    EXPECT_EQ(adapter->frames[window(42)], kBounds);
    EXPECT_EQ(adapter->frames[window(45)], kStart);
    EXPECT_EQ(adapter->presses, (std::vector<uint64_t>{11, 10})) << "visited desktop 11 and came back";
    ASSERT_EQ(frameIntents().size(), 3u);
    for (const auto& frame : frameIntents()) EXPECT_EQ(frame.phase, IntentPhase::confirmed);
    EXPECT_FALSE(visit->closed());
    EXPECT_FALSE(RunHolds::visitJournalsHold(run));
    EXPECT_FALSE(std::filesystem::exists(run / DesktopFitFailure::kFileName)) << "a singleton requirement is no failure";

    restore();
    for (uint32_t number : {41, 42, 43, 45}) EXPECT_EQ(adapter->frames[window(number)], kStart) << number;
    EXPECT_TRUE(visit->closed());
    EXPECT_EQ(visit->restoredGeometry().size(), 3u);
    EXPECT_EQ(adapter->currents[1], 10u);
    for (const auto& frame : frameIntents()) EXPECT_TRUE(frame.restored);
    for (const auto& [id, finished] : visit->navigator().journal().ledger().frameRestores) EXPECT_TRUE(finished);
    EXPECT_FALSE(RunHolds::visitJournalsHold(run));

    // The allocation gave window 45 desktop 13; the continuation tiles over it too.
    adapter->desktop.spaces.insert(adapter->desktop.spaces.begin() + 2, Space{13, 1, true});
    adapter->desktop.membership[window(45)] = {13};
    continueAfterAllocation();
    EXPECT_EQ(adapter->frames[window(45)], kBounds);
    EXPECT_EQ(adapter->frames[window(41)], cell(0, 2));
    EXPECT_EQ(adapter->currents[1], 10u);
    EXPECT_FALSE(visit->closed());
    ASSERT_TRUE(visit->navigator().journal().ledger().continuations);
    EXPECT_EQ(visit->navigator().journal().ledger().continuations->size(), 1u);
}

TEST_F(AllDesktopVisitTest, TheSingletonRuleFollowsWhatEachWindowLetsBeChanged) {
    const struct {
        const char* what;
        std::set<Window> controlled;
        std::function<void(ScriptedVisitAdapter&)> arrange;
        std::set<Window> singletons;
        size_t intents;
    } cases[] = {
        {"two windows share a desktop", {window(41), window(43)}, [](ScriptedVisitAdapter&) {}, {}, 2},
        {"a fixed-size window too wide for its half",
         {window(41), window(43)},
         [](ScriptedVisitAdapter& a) {
             a.capabilities[window(43)] = {true, false};
             a.frames[window(43)] = Rect{0, 25, 1000, 700};
         },
         {window(43)},
         1},
        {"a fixed-size window that fits its half moves into it",
         {window(41), window(43)},
         [](ScriptedVisitAdapter& a) {
             a.capabilities[window(43)] = {true, false};
             a.frames[window(43)] = Rect{0, 25, 600, 500};
         },
         {},
         2},
        {"a fixed-size window alone and larger than the desktop keeps its frame",
         {window(42)},
         [](ScriptedVisitAdapter& a) {
             a.capabilities[window(42)] = {true, false};
             a.frames[window(42)] = Rect{0, 0, 2000, 1200};
         },
         {},
         0},
        {"a window already in its cell",
         {window(42)},
         [](ScriptedVisitAdapter& a) {
             a.frames[window(42)] = Rect{1, 26, 1511, 956};
         },
         {},
         0},
    };
    for (const auto& c : cases) {
        reset();
        c.arrange(*adapter);
        makeVisit(c.controlled);
        const Outcome outcome = outcomeOf([&] { tile(); });
        EXPECT_FALSE(outcome.failure || outcome.journal) << c.what;
        EXPECT_EQ(outcome.singletons.value_or(std::set<Window>{}), c.singletons) << c.what;
        EXPECT_EQ(frameIntents().size(), c.intents) << c.what;
        for (const auto& frame : frameIntents()) EXPECT_EQ(adapter->frames[frame.window], frame.applied->rect()) << c.what;
        EXPECT_EQ(adapter->currents[1], 10u) << c.what;
    }
}

TEST_F(AllDesktopVisitTest, OperationsOutOfTurnAreRefusedAsUnresolved) {
    const std::set<Window> pair{window(41), window(42)};
    const std::set<Window> crowded{window(41), window(43), window(45)};
    const struct {
        const char* what;
        std::set<Window> controlled;
        std::function<void(AllDesktopVisitTest&)> before;
        std::function<void(AllDesktopVisitTest&)> action;
    } cases[] = {
        {"refit before any pass", pair, [](auto&) {}, [](auto& t) { t.refit(); }},
        {"continuation before any pass", pair, [](auto&) {}, [](auto& t) { t.continueAfterAllocation(); }},
        {"a second first pass", pair, [](auto& t) { t.tile(); }, [](auto& t) { t.tile(); }},
        {"continuation of an open fit", pair, [](auto& t) { t.tile(); }, [](auto& t) { t.continueAfterAllocation(); }},
        {"continuation without a singleton requirement", pair,
         [](auto& t) {
             t.tile();
             t.restore();
         },
         [](auto& t) { t.continueAfterAllocation(); }},
        {"refit of a closed fit", pair,
         [](auto& t) {
             t.tile();
             t.restore();
         },
         [](auto& t) { t.refit(); }},
        {"restore of a closed fit", pair,
         [](auto& t) {
             t.tile();
             t.restore();
         },
         [](auto& t) { t.restore(); }},
        {"continuation under another authority", crowded,
         [](auto& t) {
             outcomeOf([&] { t.tile(); });
             t.restore();
             t.authority.inputEpoch += 1;
         },
         [](auto& t) { t.continueAfterAllocation(); }},
        {"a second continuation", crowded,
         [](auto& t) {
             outcomeOf([&] { t.tile(); });
             t.restore();
             t.adapter->desktop.membership[window(45)] = {11};
             t.continueAfterAllocation();
             t.restore();
         },
         [](auto& t) { t.continueAfterAllocation(); }},
        {"refit while a frame intent of the run is unsettled", pair,
         [](auto& t) {
             t.tile();
             t.journal->prepareFrame(window(42), 11, kBounds, kStart);
         },
         [](auto& t) { t.refit(); }},
        {"restore while a frame intent of the fit is unsettled", pair,
         [](auto& t) {
             t.tile();
             t.journal->prepareFrame(window(42), 11, kBounds, kStart);
         },
         [](auto& t) { t.restore(); }},
        {"refit after a selection left unknown", pair,
         [](auto& t) {
             t.adapter->pressLandsOn = 10;
             outcomeOf([&] { t.tile(); });
         },
         [](auto& t) { t.refit(); }},
        {"restore after a selection left unknown", pair,
         [](auto& t) {
             t.adapter->pressLandsOn = 10;
             outcomeOf([&] { t.tile(); });
         },
         [](auto& t) { t.restore(); }},
    };
    for (const auto& c : cases) {
        reset();
        makeVisit(c.controlled);
        c.before(*this);
        const std::string intentsBefore = readAll(run / DurableJournal::kFileName);
        const std::string visitsBefore = readAll(run / DesktopVisitJournal::kVisits);
        const auto presses = adapter->presses;
        EXPECT_EQ(outcomeOf([&] { c.action(*this); }).journal, Case::unresolved) << c.what;
        EXPECT_EQ(readAll(run / DurableJournal::kFileName), intentsBefore) << c.what;
        EXPECT_EQ(readAll(run / DesktopVisitJournal::kVisits), visitsBefore) << c.what;
        EXPECT_EQ(adapter->presses, presses) << c.what;
        EXPECT_FALSE(visit->running()) << c.what;
        // A run left holding would refuse the next case's writer lock.
        std::filesystem::remove_all(run);
    }
}

TEST_F(AllDesktopVisitTest, TheFirstFailureOfARunIsKeptInItsFailureFile) {
    makeVisit({window(41), window(42)});
    adapter->afterPress = [this] {
        if (adapter->currents[1] == 11) adapter->frames.erase(window(42));
    };
    EXPECT_EQ(outcomeOf([&] { tile(); }).failure, Failure::identityChanged);
    const auto file = run / DesktopFitFailure::kFileName;
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string first = readAll(file);
    const std::string expected = R"({"current":"11","display":"1","error":")" +
                                 std::string(NativeSpaceFailure(Failure::identityChanged).what()) +
                                 R"(","frames":"1","operation":"tile","original":"10","selectionUnknown":"false","visits":"1"})";
    EXPECT_EQ(first, expected);
    EXPECT_EQ(adapter->currents[1], 11u) << "a doubt stops where it is";

    // A second failure passes its own error on and leaves the first record.
    adapter->afterPress = {};
    adapter->frames[window(42)] = kStart;
    adapter->displayBounds[1] = Rect{0, 25, 1200, 800};
    EXPECT_EQ(outcomeOf([&] { refit(); }).failure, Failure::cancelled);
    EXPECT_EQ(readAll(file), first);
}

TEST_F(AllDesktopVisitTest, AVisitThatFailsItsChecksCreatesNoJournal) {
    const struct {
        const char* what;
        std::set<Window> controlled;
        std::function<void(AllDesktopVisitTest&)> arrange;
        Outcome expected;
    } cases[] = {
        {"no controlled window", {}, [](auto&) {}, {{}, {}, Case::invalidProof}},
        {"a window on the fullscreen Space", {window(47)}, [](auto&) {}, {{}, Failure::identityChanged, {}}},
        {"a window on two desktops",
         {window(41)},
         [](auto& t) {
             t.adapter->desktop.membership[window(41)] = {10, 11};
         },
         {{}, Failure::identityChanged, {}}},
        {"an authority without a lease",
         {window(41)},
         [](auto& t) { t.authority.leaseValid = false; },
         {{}, Failure::cancelled, {}}},
    };
    for (const auto& c : cases) {
        reset();
        c.arrange(*this);
        const Outcome outcome = outcomeOf([&] { makeVisit(c.controlled); });
        EXPECT_EQ(outcome.failure, c.expected.failure) << c.what;
        EXPECT_EQ(outcome.journal, c.expected.journal) << c.what;
        EXPECT_FALSE(std::filesystem::exists(run / DesktopVisitJournal::kVisits)) << c.what;
    }
}

// The fit's journal records the very desktop the fit checked: a desktop that
// changes right after that reading is no reason to refuse (and leave the
// journal behind); the next pass sees the change for itself.
TEST_F(AllDesktopVisitTest, ADesktopThatChangesRightAfterTheReadingIsJournaledAsChecked) {
    const Snapshot checked = adapter->desktop;
    const struct {
        const char* what;
        std::function<void(AllDesktopVisitTest&)> arrange;
    } cases[] = {
        {"a window appears",
         [](auto& t) { t.adapter->afterSnapshot = [&t] { t.adapter->desktop.membership[window(48)] = {11}; }; }},
        {"the Space switches", [](auto& t) { t.adapter->afterCurrent = [&t] { t.adapter->currents[1] = 11; }; }},
    };
    for (const auto& c : cases) {
        reset();
        c.arrange(*this);
        const Outcome outcome = outcomeOf([&] { makeVisit({window(41), window(42)}); });
        EXPECT_FALSE(outcome.failure || outcome.journal) << c.what;
        ASSERT_TRUE(std::filesystem::exists(run / DesktopVisitJournal::kVisits)) << c.what;
        const auto ledger = DesktopVisitJournal::decode(readAll(run / DesktopVisitJournal::kVisits));
        EXPECT_EQ(ledger.baseline, checked) << c.what;
        EXPECT_EQ(ledger.original, 10u) << c.what;
        EXPECT_FALSE(RunHolds::visitJournalsHold(run)) << c.what;
    }
}

}  // namespace
