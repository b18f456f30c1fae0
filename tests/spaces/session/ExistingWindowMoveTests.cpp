#include <gtest/gtest.h>

#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/files/Directories.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;

// The owner moves one window of desktop 1 to the empty desktop 3 of the
// simulated Mac, from a fresh run.
class ExistingWindowMoveTest : public AdapterScenarioTest {
protected:
    void SetUp() override {
        AdapterScenarioTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        session = std::make_unique<NativeSpacesSession>(run(), NativeSpacePolicy::ownerQualification);
        moved = scenario.editorWindow(scenario.first);
        local = [] { return LocalSpaceAuthority{7, 3}; };
    }

    // Moves `moved` to desktop 3 and returns the failure it ended in, if any.
    std::optional<NativeSpaceFailure> moveTo(const ExistingDesktopPreview& preview, uint64_t target) {
        try {
            runTask(session->moveExisting(preview, moved, target, [this] { return local(); }));
        } catch (const NativeSpaceFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }
    std::set<uint64_t> spacesOf(uint32_t window) const { return simulatedMac().read().window(window)->spaces; }
    nlohmann::json storedIntents() const { return nlohmann::json::parse(readAll(journalFile())).at("intents"); }

    std::unique_ptr<NativeSpacesSession> session;
    Window moved;
    // The local user's authority; the tests take it away where they need to.
    std::function<std::optional<LocalSpaceAuthority>()> local;
};

TEST_F(ExistingWindowMoveTest, APreviewedMoveIsProvenWithTheFramesBeforeAndAfter) {
    const auto preview = session->previewExistingMove(1);
    EXPECT_EQ(preview.targets(), (std::vector<uint64_t>{scenario.d1, scenario.d2, scenario.d3}));
    ASSERT_EQ(moveTo(preview, scenario.d3), std::nullopt);

    EXPECT_EQ(spacesOf(scenario.first), std::set<uint64_t>{scenario.d3});
    EXPECT_TRUE(session->complete());
    EXPECT_FALSE(session->awaitingReview());
    ASSERT_TRUE(session->lastMoveResult().has_value());
    EXPECT_EQ(session->lastMoveResult()->at("attempted"), 1);
    const auto intents = storedIntents();
    ASSERT_EQ(intents.size(), 1u);
    const auto& intent = intents[0];
    EXPECT_EQ(intent.at("phase"), "confirmed");
    EXPECT_EQ(intent.at("command").at("move").at("to"), scenario.d3);
    EXPECT_EQ(intent.at("authority"), (nlohmann::json{{"generation", 7}, {"inputEpoch", 3}, {"leaseValid", true}}));
    EXPECT_FALSE(intent.contains("compatLease") && !intent.at("compatLease").is_null());
    const auto& evidence = intent.at("moveQualification");
    const auto frame = nlohmann::json{{"x", 100.0}, {"y", 100.0}, {"width", 800.0}, {"height", 600.0}};
    EXPECT_EQ(evidence.at("originalFrame"), frame);  // F0
    EXPECT_EQ(evidence.at("acceptedFrame"), frame);  // F1
    EXPECT_FALSE(session->canDiscardEmptyMoveAttempt());
    // The run's one move is done: a second preview is refused.
    EXPECT_THROW(session->previewExistingMove(1), NativeSpaceFailure);
}

TEST_F(ExistingWindowMoveTest, AMoveTheBridgeRefusedBeforeSendingIsSettledAsNeverDispatched) {
    // The tag road: the bridge reads the target's tag, then asks the move's
    // validity, which the owner's input takes away just then.
    change([](sim::SimState& state) { state.privateFunctions.bridgedMoveClass.reset(); });
    const auto preview = session->previewExistingMove(1);
    // Tag reads before the bridge's: the target's, every Space's, the bridge's precondition.
    const uint32_t before = 1 + static_cast<uint32_t>(preview.snapshot.spaces.size()) + 1;
    fault("spaceCompatID", sim::FaultEffect::mutate,
          nlohmann::json::array({{{"command", "addFault"}, {"operation", "displayVendorNumber"}, {"effect", "fail"}}}), before);
    bool inputSeen = false;
    local = [this, &inputSeen]() -> std::optional<LocalSpaceAuthority> {
        if (!inputSeen && simulatedMac().read().hasFault("displayVendorNumber")) {
            inputSeen = true;
            return std::nullopt;
        }
        return LocalSpaceAuthority{7, 3};
    };
    const auto failure = moveTo(preview, scenario.d3);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::setupNotDispatched);
    EXPECT_STREQ(failure->what(), "Desktop setup stopped before any window move was sent. No move was retried.");
    EXPECT_TRUE(inputSeen);
    EXPECT_EQ(session->lastMoveResult()->at("bridgeVersion"), 2);
    EXPECT_EQ(spacesOf(scenario.first), std::set<uint64_t>{scenario.d1});
    const auto intent = storedIntents().at(0);
    EXPECT_EQ(intent.at("phase"), "setupNotDispatched");
    EXPECT_FALSE(intent.at("setupNoDispatch").is_null());
    EXPECT_FALSE(session->complete());
    EXPECT_FALSE(session->awaitingReview());
}

TEST_F(ExistingWindowMoveTest, RefusalsBeforeTheJournalLeaveTheRunEmpty) {
    struct Refusal {
        const char* name;
        std::function<void()> arrange;
        Case failure;
    };
    const Refusal refusals[] = {
        {"no local authority", [this] { local = [] { return std::optional<LocalSpaceAuthority>{}; }; }, Case::cancelled},
        {"a window opened since the preview",
         [this] {
             change([&](sim::SimState& s) { SimScenario::addWindow(s, scenario.editor, {scenario.d2}, {5, 5, 300, 300}); });
         },
         Case::identityChanged},
        {"a target already tagged", [this] { change([&](sim::SimState& s) { s.setSpaceCompatID(scenario.d3, 99); }); },
         Case::unsupported},
    };
    for (const auto& refusal : refusals) {
        TearDown();
        SetUp();
        const auto preview = session->previewExistingMove(1);
        refusal.arrange();
        const auto failure = moveTo(preview, scenario.d3);
        ASSERT_TRUE(failure.has_value()) << refusal.name;
        EXPECT_EQ(failure->value(), refusal.failure) << refusal.name;
        EXPECT_TRUE(storedIntents().empty()) << refusal.name;
        EXPECT_TRUE(session->canDiscardEmptyMoveAttempt()) << refusal.name;
        EXPECT_EQ(spacesOf(scenario.first), std::set<uint64_t>{scenario.d1}) << refusal.name;
    }
}

}  // namespace
