#include <gtest/gtest.h>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/census/NativeDesktopCensusDiscovery.h"
#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "platform/files/Directories.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

// The error `action` throws; a test failure when it throws none or another.
template <typename Error>
Error errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "another error: " << other.what();
        throw;
    }
    ADD_FAILURE() << "no error was thrown";
    throw std::logic_error("no error");
}

class CensusDiscoveryTest : public AdapterScenarioTest {
protected:
    void SetUp() override {
        AdapterScenarioTest::SetUp();
        change([&](sim::SimState& state) {
            onD3 = SimScenario::addWindow(state, scenario.editor, {scenario.d3}, {60, 60, 640, 480});
        });
    }

    Snapshot census(
        NativeSpaceAdapter& adapter, uint32_t display, NativeDesktopCensusDiscovery::Valid valid = [] { return true; }) {
        return runTask(NativeDesktopCensusDiscovery::run(adapter, run(), display, std::move(valid)));
    }
    uint64_t currentSpace(uint32_t display) const { return simulatedMac().read().display(display)->currentSpace; }
    std::filesystem::path censusJournal() const { return run() / DesktopVisitJournal::kCensusVisits; }
    bool censusHolds() const {
        return RunHolds::visitJournalHolds(run(), DesktopVisitJournal::kCensusVisits, VisitHoldScope::navigationAndRestores);
    }

    uint32_t onD3 = 0;
};

TEST_F(CensusDiscoveryTest, VisitsEveryOtherDesktopInOrderAndReturns) {
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, run());
    const Snapshot result = census(adapter, 1);

    EXPECT_EQ(currentSpace(1), scenario.d1);
    const auto ledger = DesktopVisitLedger::fromJson(nlohmann::json::parse(readAll(censusJournal())));
    ASSERT_EQ(ledger.visits.size(), 3u);  // to desktop 2, to desktop 3, back to desktop 1
    EXPECT_EQ(ledger.original, scenario.d1);
    const std::vector<std::pair<uint64_t, uint64_t>> steps = {
        {scenario.d1, scenario.d2}, {scenario.d2, scenario.d3}, {scenario.d3, scenario.d1}};
    for (size_t index = 0; index < steps.size(); ++index) {
        EXPECT_EQ(ledger.visits[index].from, steps[index].first) << index;
        EXPECT_EQ(ledger.visits[index].to, steps[index].second) << index;
        EXPECT_EQ(ledger.visits[index].phase, DesktopVisitRecord::Phase::confirmed) << index;
    }
    EXPECT_FALSE(censusHolds());
    EXPECT_TRUE(std::filesystem::exists(run() / DurableJournal::kFileName));

    // Windows of every desktop are in the census and the census stays open,
    // describing its final snapshot, for the caller to read.
    const Window first = scenario.editorWindow(scenario.first), elsewhere = scenario.editorWindow(scenario.elsewhere),
                 third = scenario.editorWindow(onD3);
    EXPECT_EQ(result.membership.at(first), std::set<uint64_t>{scenario.d1});
    EXPECT_EQ(result.membership.at(elsewhere), std::set<uint64_t>{scenario.d2});
    EXPECT_EQ(result.membership.at(third), std::set<uint64_t>{scenario.d3});
    EXPECT_TRUE(adapter.censusBindings().has_value());
    for (const Window& window : {first, elsewhere, third}) EXPECT_TRUE(adapter.actionableWindows().count(window)) << window.id;
    EXPECT_NO_THROW(adapter.requireCompleteDesktopCensus(1));
}

TEST_F(CensusDiscoveryTest, ADisplayWithOneDesktopIsCountedWithoutPressingAndHoldsNothing) {
    uint32_t second = 0, alone = 0;
    change([&](sim::SimState& state) {
        sim::Display display;
        display.bounds = platform::Rect{2000, 0, 1920, 1080};
        second = state.addDisplay(display);
        alone = SimScenario::addWindow(state, scenario.editor, {SimScenario::spacesOf(state, second)[0]}, {2100, 100, 800, 600});
    });
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, run());
    const Snapshot result = census(adapter, second);
    EXPECT_TRUE(result.membership.count(scenario.editorWindow(alone)));
    EXPECT_FALSE(std::filesystem::exists(censusJournal()));
    EXPECT_FALSE(censusHolds());
    EXPECT_FALSE(RunHolds::owesRecovery(run()));
}

TEST_F(CensusDiscoveryTest, AWindowThatChangesDuringTheVisitsFailsTheFinalAgreement) {
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, run());
    bool moved = false;
    // Between the visits: once the visit to desktop 3 is proven, a window of
    // desktop 1 goes to desktop 2, which the census has already seen.
    const auto visitedD3 = [&] {
        if (!std::filesystem::exists(censusJournal())) return false;
        const auto visits = DesktopVisitLedger::fromJson(nlohmann::json::parse(readAll(censusJournal()))).visits;
        return std::any_of(visits.begin(), visits.end(), [&](const DesktopVisitRecord& visit) {
            return visit.to == scenario.d3 && visit.phase == DesktopVisitRecord::Phase::confirmed;
        });
    };
    const auto valid = [&] {
        if (!moved && visitedD3()) {
            change([&](sim::SimState& state) { state.moveWindowToSpace(scenario.second, scenario.d2); });
            moved = true;
        }
        return true;
    };
    const auto failure = errorOf<NativeSpaceFailure>([&] { census(adapter, 1, valid); });
    EXPECT_TRUE(moved);
    EXPECT_EQ(failure.value(), NativeSpaceFailure::Case::identityChanged);
    // The census is closed and every binding retired; the visits were all
    // proven, so nothing holds the run.
    EXPECT_FALSE(adapter.censusBindings().has_value());
    EXPECT_TRUE(adapter.actionableWindows().empty());
    EXPECT_FALSE(adapter.admissionRaw().has_value());
    EXPECT_EQ(currentSpace(1), scenario.d1);
    EXPECT_FALSE(censusHolds());
}

TEST_F(CensusDiscoveryTest, ACensusRefusedBeforeItsVisitsOpensNothing) {
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, run());
    EXPECT_EQ(errorOf<NativeSpaceFailure>([&] { census(adapter, 1, [] { return false; }); }).value(),
              NativeSpaceFailure::Case::cancelled);
    EXPECT_FALSE(adapter.censusBindings().has_value());
    EXPECT_FALSE(std::filesystem::exists(censusJournal()));

    // Under the writer lock (its run root in Application Support): a disabled adapter and a busy lock are refused
    // before any census opens.
    std::filesystem::create_directories(platform::Directories::applicationSupport());
    NativeSpaceAdapter disabled(NativeSpacePolicy::disabled, run());
    const auto discover = [&](NativeSpaceAdapter& which) {
        runTask(NativeDesktopCensusDiscovery::discoverExistingDesktopCensus(which, run(), 1, [] { return true; }));
    };
    EXPECT_EQ(errorOf<NativeSpaceFailure>([&] { discover(disabled); }).value(), NativeSpaceFailure::Case::disabled);
    {
        SpaceWriterLock other;
        other.acquire(run(), false);
        EXPECT_EQ(errorOf<NativeSpaceFailure>([&] { discover(adapter); }).value(), NativeSpaceFailure::Case::unknown);
        EXPECT_FALSE(adapter.censusBindings().has_value());
        EXPECT_FALSE(std::filesystem::exists(censusJournal()));
    }
    // With the lock free the census runs and releases the lock at its end.
    discover(adapter);
    EXPECT_TRUE(adapter.censusBindings().has_value());
    SpaceWriterLock after;
    EXPECT_NO_THROW(after.acquire(run(), false));
}

// A census refused before anything was shown leaves no journal, so it holds
// neither its run nor any other's writer; once the overview may be open, or a
// press is unknown, the journal it created holds as ever.
TEST_F(CensusDiscoveryTest, OnlyACensusThatMayHaveShownTheOverviewLeavesItsJournal) {
    std::filesystem::create_directories(platform::Directories::applicationSupport());
    using Failure = NativeSpaceFailure::Case;
    const auto always = [] { return true; };
    const struct {
        const char* what;
        NativeDesktopCensusDiscovery::Valid valid;
        std::function<void(sim::SimState&)> arrange;
        Failure expected;
        bool held;
    } cases[] = {
        {"validity lost from the second check on", [calls = std::make_shared<int>(0)] { return ++*calls < 2; },
         [](sim::SimState&) {}, Failure::cancelled, false},
        {"the Space switched after the navigator's reading",
         [this, calls = std::make_shared<int>(0)] {
             if (++*calls == 2) change([&](sim::SimState& state) { state.setCurrentSpace(1, scenario.d2); });
             return true;
         },
         [](sim::SimState&) {}, Failure::identityChanged, false},
        {"validity lost with the overview open", [this] { return !simulatedMac().read().missionControl.shown; },
         [](sim::SimState&) {}, Failure::cancelled, true},
        {"a press that lands on another desktop", always,
         [this](sim::SimState& state) { state.missionControl.pressLandsOn = scenario.d3; }, Failure::unknown, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto directory = NativeSpaceStorage::newRun();
        change([&](sim::SimState& state) {
            state.missionControl.shown = false;
            state.missionControl.pressLandsOn.reset();
            state.setCurrentSpace(1, scenario.d1);
            c.arrange(state);
        });
        NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, directory);
        const auto failure =
            errorOf<NativeSpaceFailure>([&] { runTask(NativeDesktopCensusDiscovery::run(adapter, directory, 1, c.valid)); });
        EXPECT_EQ(failure.value(), c.expected);
        const auto journal = directory / DesktopVisitJournal::kCensusVisits;
        EXPECT_EQ(std::filesystem::exists(journal), c.held);
        EXPECT_EQ(
            RunHolds::visitJournalHolds(directory, DesktopVisitJournal::kCensusVisits, VisitHoldScope::navigationAndRestores),
            c.held);
        EXPECT_EQ(newRunMayTakeWriterLock(), !c.held);
        // A held run would refuse the next case's writer lock.
        std::filesystem::remove_all(directory);
    }
}

}  // namespace
