#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/adapter/LocalRecoveryOwnerProof.h"
#include "native/SpacesRuntime/adapter/NativeWindowDispatchProof.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/Accessibility.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/support/RunTask.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;
using Effect = sim::FaultEffect;

const Authority kAuthority{7, 3, true};
constexpr int32_t kToken = 5;

// Which of the bridge's two roads a move takes.
enum class Road { bridged, compatibility };

class WindowMoveTest : public AdapterScenarioTest {
protected:
    void SetUp() override {
        AdapterScenarioTest::SetUp();
        adapter.snapshot();  // binds the actionable windows
        moved = scenario.editorWindow(scenario.first);
    }

    void useRoad(Road road) {
        if (road == Road::compatibility) change([](sim::SimState& state) { state.privateFunctions.bridgedMoveClass.reset(); });
    }

    // Runs the adapter's move of `moved` from desktop 1 to desktop 2 and
    // returns the failure it ended in, if any; `dispatched` counts bridge calls.
    std::optional<NativeSpaceFailure> tryMove(std::function<bool()> valid = [] { return true; },
                                              std::optional<FrameBox> expectedFrame = std::nullopt,
                                              NativeSpaceAdapter::MoveHooks hooks = {}) {
        if (!hooks.afterDispatch) hooks.afterDispatch = [this](const NativeSpaceAdapter::MoveResult&) { ++dispatched; };
        try {
            runTask(adapter.move(moved, scenario.d1, scenario.d2, kToken, expectedFrame, std::move(valid), std::move(hooks)));
        } catch (const NativeSpaceFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    std::set<uint64_t> spacesOf(uint32_t window) { return simulatedMac().read().window(window)->spaces; }
    int32_t tagOn(uint64_t space) {
        for (const auto& display : simulatedMac().read().displays) {
            for (const auto& s : display.spaces) {
                if (s.id == space) return s.compatID;
            }
        }
        return -1;
    }
    // A bridge request would consume this rule; still there means none was sent.
    void watchDispatch() { fault("bridgedMovePerform", Effect::fail); }
    bool dispatchWasSent() { return !simulatedMac().read().hasFault("bridgedMovePerform"); }

    // The session's journaled move: prepare, mark unknown, dispatch, then
    // reconcile by proof from a fresh snapshot. Returns the intent's id.
    platform::Uuid journaledMove(DurableJournal& journal, Road road, std::optional<NativeSpaceFailure>& failure) {
        const Snapshot before = adapter.snapshot();
        const auto id = journal.prepare(Command::move(moved, scenario.d1, scenario.d2), before, kAuthority);
        journal.markUnknown(id);
        if (road == Road::compatibility) journal.recordCompatLease(id, CompatLease{scenario.d2, kToken});
        failure = tryMove();
        if (road == Road::compatibility && !failure) {
            journal.clearCompatLease(id, CompatLease{scenario.d2, kToken}, adapter.compatibility(scenario.d2));
        }
        return id;
    }

    // A fresh scenario and bindings, without fault rules.
    void restart() {
        change([](sim::SimState& state) { state.faults.clear(); });
        scenario = simulatedMac().transact([](sim::SimState& state) { return DesktopScenario::build(state); });
        adapter.retireBindings();
        adapter.snapshot();
        moved = scenario.editorWindow(scenario.first);
        dispatched = 0;
    }

    void expectConfirmedJournaledMove(Road road) {
        useRoad(road);
        DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
        std::optional<NativeSpaceFailure> failure;
        const auto id = journaledMove(journal, road, failure);
        ASSERT_FALSE(failure) << failure->what();
        journal.reconcile(id, adapter.snapshot(), kAuthority);
        EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).intents().front().phase, IntentPhase::confirmed);
        EXPECT_EQ(spacesOf(scenario.first), std::set<uint64_t>{scenario.d2});
        EXPECT_EQ(tagOn(scenario.d2), 0);
        EXPECT_EQ(dispatched, 1);
        const auto& result = *adapter.lastMoveResult();
        EXPECT_EQ(result.at("attempted"), 1);
        EXPECT_EQ(result.at("clean"), 1);
        EXPECT_EQ(result.at("bridgeVersion"), road == Road::bridged ? 3 : 2);
        EXPECT_EQ(result.count("token"), road == Road::bridged ? 0u : 1u);
    }

    NativeSpaceAdapter adapter{NativeSpacePolicy::ownerQualification, std::nullopt};
    Window moved;
    int dispatched = 0;
};

TEST_F(WindowMoveTest, AJournaledMoveOnTheBridgedRoadIsConfirmed) { expectConfirmedJournaledMove(Road::bridged); }

TEST_F(WindowMoveTest, AJournaledMoveOnTheCompatibilityRoadIsConfirmedWithNoTagLeft) {
    expectConfirmedJournaledMove(Road::compatibility);
}

TEST_F(WindowMoveTest, ALostMoveLeavesTheIntentUnknownAndTheRunHeld) {
    fault("bridgedMovePerform", Effect::fail);
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    std::optional<NativeSpaceFailure> failure;
    const auto id = journaledMove(journal, Road::bridged, failure);
    // The bridge cannot tell a lost move: it reports the request as sent.
    EXPECT_FALSE(failure);
    EXPECT_EQ(spacesOf(scenario.first), std::set<uint64_t>{scenario.d1});
    EXPECT_EQ(journalErrorOf([&] { journal.reconcile(id, adapter.snapshot(), kAuthority); }), JournalError::Case::invalidProof);
    EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).intents().front().phase, IntentPhase::effectUnknown);
    EXPECT_EQ(RunHolds::activeMoveIntents(journal).size(), 1u);
}

TEST_F(WindowMoveTest, ALateMoveIsConfirmedOnlyOnceItHasHappened) {
    fault("bridgedMovePerform", Effect::fail);
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    std::optional<NativeSpaceFailure> failure;
    const auto id = journaledMove(journal, Road::bridged, failure);
    ASSERT_FALSE(failure);
    EXPECT_EQ(spacesOf(scenario.first), std::set<uint64_t>{scenario.d1});
    EXPECT_THROW(journal.reconcile(id, adapter.snapshot(), kAuthority), JournalError);
    EXPECT_EQ(journal.intents().front().phase, IntentPhase::effectUnknown);
    // The window server performs the move late, during the next read of its list.
    fault("windowList", Effect::mutate,
          nlohmann::json::array({{{"command", "moveWindowToSpace"}, {"window", scenario.first}, {"space", scenario.d2}}}));
    journal.reconcile(id, adapter.snapshot(), kAuthority);
    EXPECT_EQ(journal.intents().front().phase, IntentPhase::confirmed);
}

TEST_F(WindowMoveTest, ATagLeftBehindEndsUnknownAndOnlyAnAuthorizedLeaseClearsIt) {
    useRoad(Road::compatibility);
    fault("setSpaceCompatID", Effect::fail, nullptr, 1);  // the tag is placed, its removal fails
    const auto failure = tryMove();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, Case::unknown);
    EXPECT_EQ(adapter.lastMoveResult()->at("clean"), 0);
    EXPECT_EQ(adapter.lastMoveResult()->at("attempted"), 1);
    EXPECT_EQ(tagOn(scenario.d2), kToken);
    const CompatLease lease{scenario.d2, kToken};
    EXPECT_EQ(failureOf([&] { adapter.cleanLease(lease, false); }), Case::unknown);
    EXPECT_EQ(tagOn(scenario.d2), kToken);
    EXPECT_EQ(failureOf([&] { adapter.cleanLease(CompatLease{scenario.d2, kToken + 1}, true); }), Case::unknown);
    adapter.cleanLease(lease, true);
    EXPECT_EQ(tagOn(scenario.d2), 0);
}

TEST_F(WindowMoveTest, ARestartedOwnerFailsVerificationWithoutADispatch) {
    change([&](sim::SimState& state) { state.rebirthProcess(scenario.editor); });
    watchDispatch();
    const auto failure = tryMove();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, NativeSpaceFailure::windowIdentity(2, scenario.first, scenario.editor));
    EXPECT_FALSE(dispatchWasSent());
    EXPECT_FALSE(adapter.lastMoveResult());
}

// A change that lands during the second dispatch observation (the second read
// of the window list) and the proof stage it fails.
struct BetweenReads {
    const char* name;
    std::function<nlohmann::json(const DesktopScenario&)> commands;
    int64_t stage;
};

TEST_F(WindowMoveTest, AChangeBetweenTheTwoObservationsStopsTheDispatch) {
    const std::vector<BetweenReads> cases{
        {"window moved", [](const DesktopScenario& s) {
             return nlohmann::json::array({{{"command", "moveWindow"}, {"window", s.first},
                                            {"frame", {{"x", 101}, {"y", 100}, {"width", 800}, {"height", 600}}}}});
         }, 14},
        {"desktop switched", [](const DesktopScenario& s) {
             return nlohmann::json::array({{{"command", "setCurrentSpace"}, {"display", 1}, {"space", s.d3}}});
         }, 12},
        {"window sent to another desktop", [](const DesktopScenario& s) {
             return nlohmann::json::array({{{"command", "moveWindowToSpace"}, {"window", s.first}, {"space", s.d3}}});
         }, 10},
        {"owner restarted", [](const DesktopScenario& s) {
             return nlohmann::json::array({{{"command", "rebirthProcess"}, {"pid", s.editor}}});
         }, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        fault("windowList", Effect::mutate, c.commands(scenario), 1);
        watchDispatch();
        int before = 0;
        const auto failure = tryMove([] { return true; }, std::nullopt, {[&] { ++before; }, {}});
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, NativeSpaceFailure::windowIdentity(c.stage, scenario.first, scenario.editor));
        EXPECT_EQ(before, 1);
        EXPECT_FALSE(dispatchWasSent());
    }
}

TEST_F(WindowMoveTest, SpacesThatCannotTakeTheMoveAreRefusedBeforeAnyPause) {
    const uint32_t external = simulatedMac().transact([](sim::SimState& state) {
        sim::Display display;
        return state.addDisplay(display);
    });
    const uint64_t otherDisplay = simulatedMac().read().display(external)->spaces.front().id;
    watchDispatch();
    for (const auto& [from, to] : std::vector<std::pair<uint64_t, uint64_t>>{
             {scenario.d1, scenario.fullscreen}, {scenario.fullscreen, scenario.d2}, {scenario.d1, otherDisplay}, {scenario.d1, 999}}) {
        bool asked = false;
        EXPECT_EQ(failureOf([&, &from = from, &to = to] {
                      runTask(adapter.move(moved, from, to, kToken, std::nullopt, [&] { return asked = true; }));
                  }),
                  Case::identityChanged);
        EXPECT_FALSE(asked);
    }
    EXPECT_FALSE(dispatchWasSent());
}

TEST_F(WindowMoveTest, ValidityAndTheExpectedFrameGateTheDispatch) {
    watchDispatch();
    const auto frameOff = tryMove([] { return true; }, FrameBox{100.5, 100, 800, 600});
    ASSERT_TRUE(frameOff);
    EXPECT_EQ(*frameOff, NativeSpaceFailure::windowIdentity(14, scenario.first, scenario.editor));
    // valid() is asked at each check point; turning false at any of them stops the move.
    for (int allowed = 0; allowed < 4; ++allowed) {
        SCOPED_TRACE(allowed);
        int asked = 0;
        const auto failure = tryMove([&] { return asked++ < allowed; });
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, Case::cancelled);
    }
    const auto refused = tryMove([] { return true; }, std::nullopt,
                                 {[] { throw NativeSpaceFailure(Case::capacity); }, {}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, Case::capacity);
    EXPECT_FALSE(dispatchWasSent());
    EXPECT_EQ(spacesOf(scenario.first), std::set<uint64_t>{scenario.d1});
}

TEST_F(WindowMoveTest, ARefusedDispatchIsRecordedAndUnknown) {
    // The window is not on the Space the request names: the bridge refuses without acting.
    NativeSpaceAdapter::MoveResult seen;
    EXPECT_EQ(failureOf([&] {
                  adapter.dispatchMove(scenario.editorWindow(scenario.elsewhere), scenario.d1, scenario.d3, kToken,
                                       [] { return true; }, [&](const NativeSpaceAdapter::MoveResult& r) { seen = r; });
              }),
              Case::unknown);
    const NativeSpaceAdapter::MoveResult refused{{"attempted", 0}, {"clean", 1}, {"tagError", -1}, {"moveError", -1}};
    EXPECT_EQ(seen, refused);
    EXPECT_EQ(adapter.lastMoveResult(), refused);
    EXPECT_EQ(spacesOf(scenario.elsewhere), std::set<uint64_t>{scenario.d2});
}

TEST_F(WindowMoveTest, VerifyNamesTheStageThatFails) {
    EXPECT_NO_THROW(adapter.verify(moved));
    EXPECT_EQ(failureOf([&] { adapter.verify(scenario.editorWindow(scenario.elsewhere)); }),
              NativeSpaceFailure::windowIdentity(3, scenario.elsewhere, scenario.editor));
    answer(scenario.editor, scenario.first, "AXSubrole", 0, "AXDialog");
    EXPECT_EQ(failureOf([&] { adapter.verify(moved); }), NativeSpaceFailure::windowIdentity(6, scenario.first, scenario.editor));
    change([&](sim::SimState& state) { state.endProcess(scenario.editor); });
    EXPECT_EQ(failureOf([&] { adapter.verify(moved); }), NativeSpaceFailure::windowIdentity(1, scenario.first, scenario.editor));
}

TEST_F(WindowMoveTest, VerifyAcceptsAnUnsupportedFullScreenAttributeWhereNormalMembershipDoesNot) {
    EXPECT_TRUE(adapter.hasNormalMembership(moved, scenario.d1));
    EXPECT_FALSE(adapter.hasNormalMembership(moved, scenario.d2));
    EXPECT_FALSE(adapter.hasNormalMembership(scenario.editorWindow(scenario.everywhere), scenario.d1));
    answer(scenario.editor, scenario.first, "AXFullScreen", platform::AXError::attributeUnsupported);
    EXPECT_NO_THROW(adapter.verify(moved));
    EXPECT_FALSE(adapter.hasNormalMembership(moved, scenario.d1));
}

TEST_F(WindowMoveTest, ExactFindsTheOneElementWithTheIdentifier) {
    const auto element = [&](uint32_t window) { return platform::AXUIElement::window(scenario.editor, scenario.editorBirth, window); };
    answer(scenario.editor, scenario.first, "AXIdentifier", 0, "mc.spaces");
    answer(scenario.editor, scenario.second, "AXIdentifier", 0, "mc.spaces.list");
    answer(scenario.editor, scenario.dialog, "AXIdentifier", platform::AXError::noValue);
    // The third element has no identifier attribute at all and is skipped.
    const std::vector<platform::AXUIElement> elements{element(scenario.dialog), element(scenario.elsewhere), element(scenario.first),
                                                      element(scenario.second)};
    EXPECT_EQ(NativeSpaceAdapter::exact(elements, "mc.spaces"), element(scenario.first));
    EXPECT_EQ(failureOf([&] { NativeSpaceAdapter::exact(elements, "mc.other"); }), Case::ambiguous);
    answer(scenario.editor, scenario.elsewhere, "AXIdentifier", 0, "mc.spaces");
    EXPECT_EQ(failureOf([&] { NativeSpaceAdapter::exact(elements, "mc.spaces"); }), Case::ambiguous);
    answer(scenario.editor, scenario.minimized, "AXIdentifier", platform::AXError::cannotComplete);
    EXPECT_EQ(failureOf([&] { NativeSpaceAdapter::exact({element(scenario.minimized)}, "mc.spaces"); }),
              NativeSpaceFailure::ax("AXIdentifier", platform::AXError::cannotComplete));
}

class LocalRecoveryMoveTest : public WindowMoveTest {
protected:
    // The reviewed reverse move of the first window from desktop 1 to desktop 2.
    std::optional<std::exception_ptr> tryRecover(const RawSpaceObservation& expected, NativeSpaceAdapter::MoveHooks hooks = {}) {
        const FreshLocalRestoreMove move{moved, scenario.d1, scenario.d2};
        const LocalRecoverySpaceBinding reviewed{Space{scenario.d1, 1, true}, Space{scenario.d2, 1, true}};
        try {
            runTask(adapter.moveRawForLocalRecovery(move, reviewed, expected, kToken, [] { return true; }, std::move(hooks)));
        } catch (...) {
            return std::current_exception();
        }
        return std::nullopt;
    }
};

TEST_F(LocalRecoveryMoveTest, AReviewedReverseMoveIsDispatchedWhenNothingChanged) {
    const auto failure = tryRecover(adapter.rawObservation({}));
    EXPECT_FALSE(failure);
    EXPECT_EQ(spacesOf(scenario.first), std::set<uint64_t>{scenario.d2});
    EXPECT_EQ(adapter.lastMoveResult()->at("attempted"), 1);
}

TEST_F(LocalRecoveryMoveTest, AChangedDesktopOrOwnerStopsTheReverseMove) {
    watchDispatch();
    const auto expected = adapter.rawObservation({});
    // Another window changed desktop since the review: the fresh observation differs.
    change([&](sim::SimState& state) { state.moveWindowToSpace(scenario.second, scenario.d3); });
    auto failure = tryRecover(expected);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(*failure), NativeSpaceFailure);
    try {
        std::rethrow_exception(*failure);
    } catch (const NativeSpaceFailure& error) {
        EXPECT_EQ(error, Case::identityChanged);
    }
    // The window itself left its Space: the move is no longer admitted.
    change([&](sim::SimState& state) { state.moveWindowToSpace(scenario.first, scenario.d3); });
    failure = tryRecover(adapter.rawObservation({}));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(*failure), JournalError);
    // The owner restarts after the caller's record: the guard holds the dispatch.
    restart();
    watchDispatch();
    failure = tryRecover(adapter.rawObservation({}),
                         {[&] { change([&](sim::SimState& state) { state.rebirthProcess(scenario.editor); }); }, {}});
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(*failure), NativeSpaceFailure);
    EXPECT_FALSE(dispatchWasSent());
    EXPECT_FALSE(adapter.lastMoveResult());
}

TEST(LocalRecoveryOwnerProofTest, RequiresOneLayerZeroRowOfTheSameProcess) {
    const Window window{41, 7, 100};
    const nlohmann::json row{{"kCGWindowNumber", 41}, {"kCGWindowOwnerPID", 7}, {"kCGWindowLayer", 0}};
    nlohmann::json layered = row;
    layered["kCGWindowLayer"] = 3;
    nlohmann::json otherOwner = row;
    otherOwner["kCGWindowOwnerPID"] = 8;
    EXPECT_TRUE(LocalRecoveryOwnerProof::matches(window, nlohmann::json::array({row}), 100, 100));
    EXPECT_FALSE(LocalRecoveryOwnerProof::matches(window, nlohmann::json::array({row, row}), 100, 100));
    EXPECT_FALSE(LocalRecoveryOwnerProof::matches(window, nlohmann::json::array({layered}), 100, 100));
    EXPECT_FALSE(LocalRecoveryOwnerProof::matches(window, nlohmann::json::array({otherOwner}), 100, 100));
    EXPECT_FALSE(LocalRecoveryOwnerProof::matches(window, nlohmann::json::array({row}), 100, 101));
    EXPECT_FALSE(LocalRecoveryOwnerProof::matches(window, nlohmann::json::array({row}), std::nullopt, 100));
    EXPECT_FALSE(LocalRecoveryOwnerProof::matches(Window{41, 7, 0}, nlohmann::json::array({row}), 0, 0));
}

}  // namespace
