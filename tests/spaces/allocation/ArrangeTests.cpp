#include <gtest/gtest.h>

#include "native/SpacesRuntime/calibration/StickyQualificationCache.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "platform/files/Directories.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/spaces/allocation/AllocationSessionTest.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;

const std::string kChild = testBinaryDir() + "/tests/doubles/allocation-child";

// A remote session's arrangement of Editor's windows on display 1.
using ArrangeTest = AllocationSessionTest;

TEST_F(ArrangeTest, FiveWindowsOnOneDesktopGetTwoNewDesktopsAndThreeProvenMoves) {
    ASSERT_EQ(arrange(), std::nullopt);

    const auto spaces = desktops();
    ASSERT_EQ(spaces.size(), 3u);
    const uint64_t first = spaces[1], second = spaces[2];
    EXPECT_EQ(spacesOf(10), std::set<uint64_t>{app.desktop});
    EXPECT_EQ(spacesOf(20), std::set<uint64_t>{app.desktop});
    EXPECT_EQ(spacesOf(30), std::set<uint64_t>{first});
    EXPECT_EQ(spacesOf(40), std::set<uint64_t>{first});
    EXPECT_EQ(spacesOf(50), std::set<uint64_t>{second});

    const auto intents = storedIntents();
    ASSERT_EQ(intents.size(), 5u) << intents.dump();
    std::vector<uint32_t> moved;
    size_t creates = 0;
    for (size_t i = 0; i < intents.size(); ++i) {
        const auto& intent = intents[i];
        EXPECT_EQ(intent.at("phase"), "confirmed") << i;
        EXPECT_EQ(intent.at("authority"), (nlohmann::json{{"generation", 4}, {"inputEpoch", 9}, {"leaseValid", true}}));
        if (intent.at("command").contains("create")) {
            // Each desktop is asked for, with its sticky-window evidence, before a window moves onto it.
            ++creates;
            EXPECT_EQ(intent.at("command").at("create").at("display"), 1) << i;
            EXPECT_FALSE(intent.at("prospectiveCreate").is_null()) << i;
            continue;
        }
        const auto& command = intent.at("command").at("move");
        moved.push_back(command.at("_0").at("id").get<uint32_t>());
        EXPECT_EQ(command.at("from"), app.desktop);
        EXPECT_EQ(command.at("to"), moved.back() == 50 ? second : first);
        EXPECT_FALSE(intent.contains("compatLease") && !intent.at("compatLease").is_null()) << i;
        const auto& evidence = intent.at("moveQualification");
        const double x = 100.0 + moved.back();
        const auto frame = nlohmann::json{{"x", x}, {"y", 80.0}, {"width", 700.0}, {"height", 500.0}};
        EXPECT_EQ(evidence.at("originalFrame"), frame) << i;
        EXPECT_EQ(evidence.at("acceptedFrame"), frame) << i;
        EXPECT_EQ(evidence.at("nativeResult").at("attempted"), 1) << i;
    }
    EXPECT_EQ(creates, 2u);
    EXPECT_EQ(moved, (std::vector<uint32_t>{30, 40, 50}));

    const auto state = simulatedMac().read();
    EXPECT_EQ(bridgedMoves(state), 3u);
    const auto& presses = state.missionControl.presses;
    EXPECT_EQ(std::count(presses.begin(), presses.end(), "mc.spaces.add/1"), 2);
    EXPECT_FALSE(state.missionControl.shown);
    EXPECT_EQ(state.display(1)->currentSpace, app.desktop);
    EXPECT_TRUE(std::filesystem::exists(run() / DesktopVisitJournal::kSingletonVisits));
    EXPECT_TRUE(session->complete());
    EXPECT_FALSE(session->awaitingReview());
    EXPECT_EQ(session->actionableWindowCount(), 5);
}

TEST_F(ArrangeTest, APressThatCreatesNothingIsPressedOnceAndHoldsTheRun) {
    change([](sim::SimState& state) { state.missionControl.addCreatesNothing = true; });
    const auto failure = arrange();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::unknown);

    const auto state = simulatedMac().read();
    EXPECT_EQ(state.missionControl.presses, std::vector<std::string>{"mc.spaces.add/1"});
    EXPECT_FALSE(state.missionControl.shown) << "the overview this run opened is closed again";
    EXPECT_EQ(bridgedMoves(state), 0u);
    const auto intents = storedIntents();
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0].at("phase"), "effectUnknown");
    EXPECT_TRUE(!intents[0].contains("after") || intents[0].at("after").is_null());
    EXPECT_TRUE(session->awaitingReview());
    EXPECT_FALSE(session->complete());

    // Nothing is pressed again, even once the button would work.
    change([](sim::SimState& state) { state.missionControl.addCreatesNothing = false; });
    const auto bytes = readAll(journalFile());
    const auto again = arrange();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->value(), Case::unknown);
    EXPECT_STREQ(again->what(), "A desktop effect was not confirmed. It will not be replayed.");
    EXPECT_EQ(simulatedMac().read().missionControl.presses.size(), 1u);
    EXPECT_EQ(readAll(journalFile()), bytes);
}

// The unknown create such a press leaves is what the local review settles:
// abandoned once, valid when the run is opened again, and never twice.
TEST_F(ArrangeTest, TheCreateAPressLeftUnknownIsAbandonedOnceAndTheRunStaysValid) {
    change([](sim::SimState& state) { state.missionControl.addCreatesNothing = true; });
    ASSERT_TRUE(arrange().has_value());
    const platform::Uuid create = session->eligibleLocalCreateReview().id;
    const LocalSpaceAuthority local{5, 2};
    const auto localAuthority = [&] { return std::optional<LocalSpaceAuthority>(local); };

    runTask(session->abandonLocalCreate(create, NativeSpacesSession::LocalAction::authorized, localAuthority));
    EXPECT_FALSE(session->awaitingReview());
    EXPECT_EQ(storedIntents().at(0).at("phase"), "reviewedRelinquished");
    EXPECT_NO_THROW(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly()));

    const auto settled = readAll(journalFile());
    NativeSpacesSession reopened(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_THROW(runTask(reopened.abandonLocalCreate(create, NativeSpacesSession::LocalAction::authorized, localAuthority)),
                 JournalError);
    EXPECT_EQ(readAll(journalFile()), settled);
    EXPECT_EQ(simulatedMac().read().missionControl.presses.size(), 1u);
}

TEST_F(ArrangeTest, AtMostTwoWindowsOnADesktopNeedNothingAndJournalNothing) {
    rebuild({10, 20});
    ASSERT_EQ(arrange(), std::nullopt);
    EXPECT_TRUE(session->complete());
    EXPECT_EQ(session->actionableWindowCount(), 2);
    EXPECT_EQ(storedIntents().size(), 0u);
    EXPECT_EQ(desktops().size(), 1u);
    EXPECT_TRUE(simulatedMac().read().missionControl.presses.empty());
    EXPECT_FALSE(std::filesystem::exists(run() / DesktopVisitJournal::kSingletonVisits));
}

TEST_F(ArrangeTest, ATargetAlreadyTaggedIsCancelledAfterTheUnknownMarkAndHoldsTheRun) {
    uint64_t spare = 0;
    change([&](sim::SimState& state) {
        spare = state.addSpace(1, sim::SpaceType::ordinary);
        state.setSpaceCompatID(spare, 99);
    });
    const auto failure = arrange();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::cancelled);

    // The plan used the empty desktop and created none; nothing was sent.
    const auto state = simulatedMac().read();
    EXPECT_TRUE(std::none_of(state.missionControl.presses.begin(), state.missionControl.presses.end(),
                             [](const std::string& press) { return press.rfind("mc.spaces.add", 0) == 0; }));
    EXPECT_EQ(bridgedMoves(state), 0u);
    EXPECT_EQ(spacesOf(30), std::set<uint64_t>{app.desktop});
    const auto intents = storedIntents();
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0].at("command").at("move").at("to"), spare);
    EXPECT_EQ(intents[0].at("phase"), "effectUnknown");
    EXPECT_TRUE(session->awaitingReview());
    EXPECT_EQ(arrange()->value(), Case::unknown);
}

TEST_F(ArrangeTest, ALeaseNotValidAtTheStartStopsBeforeAnyEffectAndFreesTheSession) {
    authority.leaseValid = false;
    EXPECT_EQ(arrange()->value(), Case::cancelled);
    EXPECT_EQ(storedIntents().size(), 0u);
    EXPECT_FALSE(session->awaitingReview());
    // Neither the running flag nor the writer lock outlived the refusal.
    authority.leaseValid = true;
    ASSERT_EQ(arrange(), std::nullopt);
    EXPECT_EQ(storedIntents().size(), 5u);
}

TEST_F(ArrangeTest, ASessionOverARunWithHistoryArrangesNothing) {
    authority.leaseValid = false;
    arrange();  // leaves the run's journal behind
    ASSERT_TRUE(std::filesystem::exists(journalFile()));
    session = std::make_unique<NativeSpacesSession>(run(), NativeSpacePolicy::ownerQualification);
    authority.leaseValid = true;
    EXPECT_EQ(arrange()->value(), Case::unknown);
    EXPECT_EQ(desktops().size(), 1u);
    EXPECT_EQ(simulatedMac().read().missionControl.presses.size(), 0u);
}

// A real process arranges and is killed after its first move was sent and
// before it was proven: the move stays unknown, and no later process sends it again.
TEST_F(ArrangeTest, AProcessKilledBeforeAMovesProofLeavesTheRunHeldForEveryLaterProcess) {
    session.reset();
    std::filesystem::remove(journalFile());  // the run is the child's, fresh
    // The child qualifies sticky windows through its own calibration child.
    std::filesystem::remove(StickyQualificationCache::directory() / StickyQualificationCache::kFileName);
    killWhenStopped(kChild, {run().string(), "1"});

    const auto dispatched = simulatedMac().read();
    ASSERT_EQ(bridgedMoves(dispatched), 1u);
    const auto spaces = desktops();
    ASSERT_EQ(spaces.size(), 2u);
    EXPECT_EQ(spacesOf(30), std::set<uint64_t>{spaces[1]});
    EXPECT_EQ(spacesOf(40), std::set<uint64_t>{app.desktop});
    const auto intents = storedIntents();
    ASSERT_EQ(intents.size(), 2u);
    EXPECT_EQ(intents[0].at("phase"), "confirmed");
    EXPECT_EQ(intents[1].at("command").at("move").at("_0").at("id"), 30);
    EXPECT_EQ(intents[1].at("phase"), "effectUnknown");
    const auto bytes = readAll(journalFile());

    session = std::make_unique<NativeSpacesSession>(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_TRUE(session->awaitingReview());
    const auto refused = arrange();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->value(), Case::unknown);

    const auto after = simulatedMac().read();
    EXPECT_EQ(bridgedMoves(after), 1u) << "the unproven move was sent again";
    EXPECT_EQ(after.missionControl.presses, dispatched.missionControl.presses);
    EXPECT_EQ(spacesOf(30), std::set<uint64_t>{spaces[1]});
    EXPECT_EQ(spacesOf(40), std::set<uint64_t>{app.desktop});
    EXPECT_EQ(spacesOf(50), std::set<uint64_t>{app.desktop});
    EXPECT_EQ(readAll(journalFile()), bytes);
}

// The owner's input arrives once the census has read the desktop and before
// its first press: nothing was shown, so neither this run nor the next one is
// held. Both runs are under the run root, where the writer lock sees them.
TEST_F(ArrangeTest, InputBeforeTheCensusFirstPressHoldsNeitherThisRunNorTheNext) {
    change([](sim::SimState& state) {
        state.addSpace(1, sim::SpaceType::ordinary);
        state.permissions.screenRecording = false;
    });
    // The census's navigator reads the display's bounds right after the
    // desktop; the permission, which nothing here reads, marks the moment.
    const nlohmann::json input =
        nlohmann::json::array({{{"command", "setPermission"}, {"permission", "screenRecording"}, {"granted", true}}});
    change([&](sim::SimState& state) { SimScenario::addFault(state, "displayBounds", sim::FaultEffect::mutate, input); });
    const auto raisedByInput = [this] {
        Authority now = authority;
        if (simulatedMac().read().permissions.screenRecording) ++now.inputEpoch;
        return now;
    };
    const auto first = NativeSpaceStorage::newRun();
    session = std::make_unique<NativeSpacesSession>(first, NativeSpacePolicy::ownerQualification);
    const auto failure = failureOf(session->arrange(1, raisedByInput));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::cancelled);
    EXPECT_TRUE(simulatedMac().read().permissions.screenRecording) << "the input came during the census";
    EXPECT_FALSE(std::filesystem::exists(first / DesktopVisitJournal::kCensusVisits));
    EXPECT_FALSE(session->awaitingReview());
    EXPECT_EQ(desktops().size(), 2u);

    session = std::make_unique<NativeSpacesSession>(NativeSpaceStorage::newRun(), NativeSpacePolicy::ownerQualification);
    ASSERT_EQ(arrange(), std::nullopt);
    for (uint32_t number : {30u, 40u, 50u}) EXPECT_NE(spacesOf(number), std::set<uint64_t>{app.desktop}) << number;
}

}  // namespace
