#include <map>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "tests/spaces/allocation/AllocationSessionTest.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;
using Action = NativeSpacesSession::LocalAction;
using json = nlohmann::json;

constexpr const char* kUnknownMessage = "A desktop effect was not confirmed. It will not be replayed.";

// Editor's windows 10 and 20 alone on the first of display 1's two desktops,
// arranged (nothing to move) and tiled there by tileCurrentSpace.
class RestoreTest : public AllocationSessionTest {
protected:
    void SetUp() override {
        AllocationSessionTest::SetUp();
        rebuild({10, 20});
        change([](sim::SimState& state) { state.addSpace(1, sim::SpaceType::ordinary); });
        ASSERT_EQ(desktops().size(), 2u);
        original10 = frameOf(10);
        original20 = frameOf(20);
        ASSERT_EQ(arrange(), std::nullopt);
        ASSERT_EQ(failureOf(session->tileCurrentSpace(1, [this] { return authority; })), std::nullopt);
        ASSERT_NE(frameOf(10), original10);
        ASSERT_NE(frameOf(20), original20);
    }

    std::optional<LocalSpaceAuthority> localNow() const { return local; }
    QCoro::Task<void> restoreOf(NativeSpacesSession& target, Action action = Action::authorized) {
        return target.restore(action, [this] { return localNow(); });
    }
    std::optional<NativeSpaceFailure> restore(Action action = Action::authorized) {
        return failureOf(restoreOf(*session, action));
    }

    std::vector<FrameIntent> frames() const {
        return DurableJournal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly()).frameIntents();
    }
    platform::Uuid frameOfWindow(uint32_t window) const {
        for (const FrameIntent& frame : frames()) {
            if (frame.window.id == window) return frame.id;
        }
        ADD_FAILURE() << "no frame intent of window " << window;
        return {};
    }
    DesktopVisitLedger restoreVisits() const {
        return DesktopVisitJournal::decode(readAll(run() / DesktopVisitJournal::kRestoreVisits));
    }
    // From the `skip`+1st accessibility write on, the app widens `window` by one
    // more point at every accessibility answer: within 3 points of where it
    // was written for a moment, but never the same twice.
    void keepsDriftingAfterWrite(uint32_t window, uint32_t skip) {
        const json drift = json::array({{{"command", "growWindow"}, {"window", window}, {"width", 1}, {"height", 0}}});
        const json start = json::array(
            {{{"command", "addFault"}, {"operation", "axAttribute"}, {"effect", "mutate"}, {"value", drift}, {"count", 1000}}});
        change(
            [&](sim::SimState& state) { SimScenario::addFault(state, "axSetAttribute", sim::FaultEffect::mutate, start, skip); });
    }

    Rect original10, original20;
    std::optional<LocalSpaceAuthority> local = LocalSpaceAuthority{7, 2};
};

TEST_F(RestoreTest, EveryTiledFrameGoesBackAndTheRestoreVisitsShowEachFinished) {
    ASSERT_EQ(restore(), std::nullopt);

    EXPECT_EQ(frameOf(10), original10);
    EXPECT_EQ(frameOf(20), original20);
    const auto written = frames();
    ASSERT_EQ(written.size(), 2u);
    for (const FrameIntent& frame : written) EXPECT_TRUE(frame.restored) << frame.window.id;
    const DesktopVisitLedger visits = restoreVisits();
    EXPECT_EQ(visits.frameRestores, (std::map<platform::Uuid, bool>{{written[0].id, true}, {written[1].id, true}}));
    EXPECT_TRUE(visits.visits.empty()) << "direct routing never navigates";
    EXPECT_FALSE(session->awaitingReview());
    EXPECT_EQ(simulatedMac().read().display(1)->currentSpace, app.desktop);

    // Nothing is left to restore: a second restore writes nothing.
    const std::string bytes = readAll(journalFile());
    ASSERT_EQ(restore(), std::nullopt);
    EXPECT_EQ(readAll(journalFile()), bytes);
}

TEST_F(RestoreTest, TheNewestFrameGoesBackFirstAndAFailedWriteStaysBegunHoldingTheRun) {
    // The restore's first frame (a size and a position write) passes; the next write fails.
    change([](sim::SimState& state) { SimScenario::addFault(state, "axSetAttribute", sim::FaultEffect::fail, nullptr, 2); });
    const auto failure = restore();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::ax);

    EXPECT_EQ(frameOf(20), original20) << "window 20 was tiled last, so it is restored first";
    EXPECT_NE(frameOf(10), original10);
    const platform::Uuid first = frameOfWindow(20), second = frameOfWindow(10);
    EXPECT_EQ(restoreVisits().frameRestores, (std::map<platform::Uuid, bool>{{first, true}, {second, false}}));
    EXPECT_TRUE(session->awaitingReview());
    // The begun restore is never tried again, by this session or another.
    EXPECT_EQ(journalErrorOf([&] { runTask(restoreOf(*session)); }), JournalError::Case::recoveryOnly);
    session = std::make_unique<NativeSpacesSession>(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_EQ(journalErrorOf([&] { runTask(restoreOf(*session)); }), JournalError::Case::recoveryOnly);
}

TEST_F(RestoreTest, AFrameThatKeepsDriftingIsUnknownAndAFreshSessionRefusesTheRun) {
    keepsDriftingAfterWrite(20, 1);  // from the position write of the newest frame on
    const double start = platform::Clock::current().uptimeSeconds();
    const auto failure = restore();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::unknown);
    EXPECT_STREQ(failure->what(), kUnknownMessage);
    EXPECT_GE(platform::Clock::current().uptimeSeconds() - start, 1.1) << "twelve read-backs 100 ms apart";

    EXPECT_EQ(restoreVisits().frameRestores, (std::map<platform::Uuid, bool>{{frameOfWindow(20), false}}));
    for (const FrameIntent& frame : frames()) EXPECT_FALSE(frame.restored) << frame.window.id;
    EXPECT_NE(frameOf(10), original10) << "nothing after the unproven frame";
    EXPECT_TRUE(session->awaitingReview());

    change([](sim::SimState& state) { state.faults.clear(); });
    const std::string bytes = readAll(journalFile());
    session = std::make_unique<NativeSpacesSession>(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_EQ(journalErrorOf([&] { runTask(restoreOf(*session)); }), JournalError::Case::recoveryOnly);
    EXPECT_EQ(readAll(journalFile()), bytes);
}

TEST_F(RestoreTest, AWindowTheOwnerMovedSinceKeepsItsFrameAndItsIntentIsGivenUp) {
    const Rect tiled = frameOf(10);
    const platform::Rect moved{tiled.x + 50, tiled.y + 40, tiled.width - 100, tiled.height - 60};
    change([&](sim::SimState& state) { state.moveWindow(10, moved); });
    ASSERT_EQ(restore(), std::nullopt);

    EXPECT_EQ(frameOf(10), (Rect{moved.x, moved.y, moved.width, moved.height}));
    EXPECT_EQ(frameOf(20), original20);
    for (const FrameIntent& frame : frames()) EXPECT_TRUE(frame.restored) << frame.window.id;
    EXPECT_EQ(restoreVisits().frameRestores.count(frameOfWindow(10)), 0u) << "given up without a write";
    EXPECT_FALSE(session->awaitingReview());
}

TEST_F(RestoreTest, AnotherSessionsFrameTheOwnerMovedWaitsForAReview) {
    const Rect tiled = frameOf(10);
    change([&](sim::SimState& state) { state.moveWindow(10, {tiled.x + 50, tiled.y + 40, tiled.width, tiled.height}); });
    NativeSpacesSession recovered(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_EQ(journalErrorOf([&] { runTask(restoreOf(recovered)); }), JournalError::Case::recoveryOnly);
    EXPECT_EQ(frameOf(20), original20) << "the newer frame was restored first";
    for (const FrameIntent& frame : frames()) EXPECT_EQ(frame.restored, frame.window.id == 20) << frame.window.id;
}

// The restore visits a finished restore left in its run: a fresh session
// did not create that journal and never adopts it, though nothing is left to
// restore.
TEST_F(RestoreTest, AFreshSessionNeverAdoptsAnotherSessionsFinishedRestoreVisits) {
    ASSERT_EQ(restore(), std::nullopt);
    ASSERT_FALSE(restoreVisits().frameRestores.empty());
    const std::string visits = readAll(run() / DesktopVisitJournal::kRestoreVisits);
    const std::string bytes = readAll(journalFile());
    const auto before = simulatedMac().read();

    session = std::make_unique<NativeSpacesSession>(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_EQ(journalErrorOf([&] { runTask(restoreOf(*session)); }), JournalError::Case::recoveryOnly);
    EXPECT_EQ(simulatedMac().read().display(1)->currentSpace, before.display(1)->currentSpace);
    EXPECT_EQ(frameOf(10), original10);
    EXPECT_EQ(frameOf(20), original20);
    EXPECT_EQ(readAll(run() / DesktopVisitJournal::kRestoreVisits), visits);
    EXPECT_EQ(readAll(journalFile()), bytes);
}

TEST_F(RestoreTest, RefusalsBeforeTheStartChangeNothing) {
    const std::string bytes = readAll(journalFile());
    struct Refusal {
        const char* name;
        Action action;
        std::optional<LocalSpaceAuthority> local;
    };
    for (const Refusal& refusal : {Refusal{"not asked for at the Mac", Action::notAuthorized, LocalSpaceAuthority{7, 2}},
                                   Refusal{"no local authority", Action::authorized, std::nullopt}}) {
        SCOPED_TRACE(refusal.name);
        local = refusal.local;
        const auto failure = restore(refusal.action);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->value(), Case::cancelled);
        EXPECT_EQ(readAll(journalFile()), bytes);
        EXPECT_FALSE(std::filesystem::exists(run() / DesktopVisitJournal::kRestoreVisits));
        EXPECT_NE(frameOf(10), original10);
    }
}

TEST_F(RestoreTest, LocalInputDuringTheRestoreStopsItAtTheNextCheck) {
    int reads = 0;
    auto authorityRead = [&]() -> std::optional<LocalSpaceAuthority> {
        // The admission and the effect authority read epoch 2; the first check before a write reads 3.
        return LocalSpaceAuthority{7, ++reads > 2 ? 3u : 2u};
    };
    const auto failure = failureOf(session->restore(Action::authorized, authorityRead));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::cancelled);
    EXPECT_NE(frameOf(10), original10) << "no effect after the input";
}

// Editor's five windows on display 1's one desktop, arranged: 10 and 20 stay,
// 30, 40 and 50 go to two new desktops. The capture's cleanup restores the
// all-desktop fit and then moves them back.
class FitRestoreTest : public AllocationSessionTest {
protected:
    void SetUp() override {
        AllocationSessionTest::SetUp();
        for (uint32_t number : {10u, 20u, 30u, 40u, 50u}) originals[number] = frameOf(number);
        ASSERT_EQ(arrange(), std::nullopt);
        ASSERT_EQ(desktops().size(), 3u);
        ASSERT_NE(spacesOf(30), std::set<uint64_t>{app.desktop});
    }
    std::optional<NativeSpaceFailure> tileAll() {
        return failureOf(session->tileAllDesktops(1, [this] { return authority; }));
    }
    std::optional<NativeSpaceFailure> restore() {
        return failureOf(session->restore(Action::authorized, [this] { return local; }));
    }
    // Each window's frame and desktops, and the desktop display 1 shows.
    struct Desktop {
        std::map<uint32_t, std::pair<Rect, std::set<uint64_t>>> windows;
        uint64_t shown = 0;
        bool operator==(const Desktop&) const = default;
    };
    Desktop desktopNow() const {
        Desktop now{{}, simulatedMac().read().display(1)->currentSpace};
        for (const auto& [number, frame] : originals) now.windows[number] = {frameOf(number), spacesOf(number)};
        return now;
    }
    void expectEverythingBack() {
        for (const auto& [number, frame] : originals) EXPECT_EQ(frameOf(number), frame) << number;
        for (uint32_t number : {30u, 40u, 50u}) EXPECT_EQ(spacesOf(number), std::set<uint64_t>{app.desktop}) << number;
        EXPECT_FALSE(session->awaitingReview());
    }

    std::map<uint32_t, Rect> originals;
    std::optional<LocalSpaceAuthority> local = LocalSpaceAuthority{4, 9};
};

TEST_F(FitRestoreTest, ATiledWindowAnAppSnappedByAPointIsRestoredAndTheMovesUndone) {
    ASSERT_EQ(tileAll(), std::nullopt);
    const Rect tiled = frameOf(10);
    ASSERT_NE(tiled, originals[10]);
    change([&](sim::SimState& state) { state.moveWindow(10, {tiled.x + 1, tiled.y, tiled.width, tiled.height}); });
    ASSERT_EQ(restore(), std::nullopt);
    expectEverythingBack();
}

// A window appears on the desktop right after the fit read it.
TEST_F(FitRestoreTest, AFitWhoseDesktopChangedAfterItsReadingIsKeptAndRestored) {
    sim::Window another;
    another.ownerPid = app.editor;
    another.spaces = {app.desktop};
    another.frame = {40, 60, 300, 200};
    another.subrole = "AXStandardWindow";
    nlohmann::json appear = another;
    for (const char* assigned : {"number", "ownerBirth", "onScreen"}) appear.erase(assigned);
    appear["command"] = "addWindow";
    appear = nlohmann::json::array({appear});
    // The fit reads the display's bounds right after its reading of the desktop.
    change([&](sim::SimState& state) { SimScenario::addFault(state, "displayBounds", sim::FaultEffect::mutate, appear); });
    ASSERT_EQ(tileAll(), std::nullopt);
    ASSERT_EQ(simulatedMac().read().windows.size(), 6u);
    ASSERT_EQ(restore(), std::nullopt);
    expectEverythingBack();
}

// The fit's restore takes the run's writer lock before its first effect: a
// lock refused then leaves the desktop as it was and is no doubt about the
// fit; runs that owe restorations do not stop it.
TEST_F(FitRestoreTest, AWriterLockRefusedBeforeTheFitsRestoreRaisesNoHold) {
    ASSERT_EQ(tileAll(), std::nullopt);
    const Desktop tiled = desktopNow();
    {
        SpaceWriterLock other;
        other.acquire(NativeSpaceStorage::newRun(), false);
        const auto failure = restore();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->value(), Case::unknown);
        EXPECT_TRUE(desktopNow() == tiled) << "the fit was restored without the run's writer lock";
        EXPECT_FALSE(session->awaitingReview());
    }
    // Another run holds: a census journal without visits.
    const auto holding = NativeSpaceStorage::newRun();
    DurableJournal(holding, JournalOpening::createIfMissing, RunRetirementReceipts::check());
    DesktopVisitJournal(holding, 1, app.desktop, Snapshot{}, DesktopVisitJournal::kCensusVisits, RunRetirementReceipts::check());
    ASSERT_EQ(restore(), std::nullopt);
    expectEverythingBack();
}

}  // namespace
