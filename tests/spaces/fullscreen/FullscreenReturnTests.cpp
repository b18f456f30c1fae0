#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/adapter/NativeFullscreenCleanupDiagnostic.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/files/Directories.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/TeardownFixtures.h"
#include "tests/spaces/fullscreen/MirroredFullscreenScenario.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using RecordPhase = FullscreenNavigationRecord::Phase;
using Nav = FullscreenNavigationJournal;
using Stage = NativeFullscreenTeardownJournal::Stage;

std::string cleanupTextOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NativeFullscreenCleanupDiagnostic& diagnostic) {
        return diagnostic.what();
    } catch (const std::exception& error) {
        return std::string("not a cleanup diagnostic: ") + error.what();
    }
    return "no failure";
}

// The source S preserved on the private display V that display 1 mirrors,
// under generation 1 and input epoch 7; the stop then takes its way back.
class FullscreenReturnTest : public MirroredFullscreenTest {
protected:
    void SetUp() override {
        MirroredFullscreenTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        run = NativeSpaceStorage::newRun();
        session = std::make_unique<NativeSpacesSession>(run, NativeSpacePolicy::ownerQualification);
        auto preserving = session->preserveFullscreenSource(
            s.source(), kPhysical, surface, surface, 0, [this] { return authority; }, nullptr);
        token = runTask(std::move(preserving));
    }

    NativeSpacesSession::AuthorityRead read() {
        return [this] { return authority; };
    }
    std::optional<NativeFullscreenReturnPlan> capturePlan(const NativeFullscreenNavigationToken& from) {
        return session->captureFullscreenReturn(from, read());
    }
    // The teardown of V's displays, its stages armed and confirmed up to
    // call `steps` (6: release confirmed), bound to S and this authority.
    std::unique_ptr<NativeFullscreenTeardownJournal> teardown(size_t steps) {
        auto binding = teardownBindingOf(*displayPreimageBytes(kPhysical, surface));
        binding.source = s.source();
        binding.generation = authority.generation;
        binding.inputEpoch = authority.inputEpoch;
        binding.navigation = NativeFullscreenCleanupNavigation{s.space, s.player, s.birth, true};
        auto journal = std::make_unique<NativeFullscreenTeardownJournal>(run, binding, &SpaceWriterLock::acquireForTeardown);
        const Stage stages[] = {Stage::normalize, Stage::split, Stage::release};
        for (size_t step = 0; step < steps; ++step) {
            if (step % 2 == 0) {
                journal->arm(stages[step / 2]);
            } else {
                journal->confirm(stages[step / 2], R"({"displays":1})");
            }
        }
        return journal;
    }
    void dropPrivateDisplay() {
        change([&](sim::SimState& state) { state.removeDisplay(surface); });
    }
    void restore(const NativeFullscreenReturnPlan& plan, const NativeFullscreenTeardownJournal* journal,
                 uint32_t physical = kPhysical) {
        runTask(session->restoreFullscreenSource(plan, physical, read(), journal));
    }
    std::vector<FullscreenNavigationRecord> returned() const { return Nav(run, Nav::kReturnFile).ledger().records; }
    std::vector<std::string> presses() { return simulatedMac().read().missionControl.presses; }

    Authority authority{1, 7, true};
    std::filesystem::path run;
    std::unique_ptr<NativeSpacesSession> session;
    NativeFullscreenNavigationToken token;
};

TEST_F(FullscreenReturnTest, TheTokensPlanBringsTheSourceBackThroughTheOverviewOnceUnderTheConfirmedTeardown) {
    const auto plan = capturePlan(token);
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, (NativeFullscreenReturnPlan{s.source(), token, {1, 7}, kPhysical, surface, surface}));

    auto journal = teardown(6);
    dropPrivateDisplay();
    change([&](sim::SimState& state) { state.setCurrentSpace(kPhysical, s.desktop); });
    ASSERT_NE(VTNativeSpaceBridge::currentSpace(kPhysical), s.space);
    restore(*plan, journal.get());

    EXPECT_EQ(VTNativeSpaceBridge::currentSpace(kPhysical), s.space);
    EXPECT_FALSE(presses().empty()) << "S was selected through the overview";
    const auto records = returned();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].phase, RecordPhase::confirmed);
    EXPECT_EQ(records[0].window, s.source().window);
    EXPECT_EQ(records[0].space, s.space);
    EXPECT_EQ(records[0].display, kPhysical);
    EXPECT_EQ(records[0].physical, kPhysical);
    EXPECT_EQ(records[0].virtualDisplay, surface);
    EXPECT_EQ(records[0].captured, surface);
    EXPECT_EQ(records[0].generation, 1u);
    EXPECT_EQ(records[0].inputEpoch, 7u);
    EXPECT_FALSE(records[0].adaptationOrigin);
    EXPECT_FALSE(session->awaitingReview());
    EXPECT_TRUE(journal->holdsLock()) << "the restore used the teardown's lock and left it";

    EXPECT_EQ(journalErrorOf([&] { restore(*plan, journal.get()); }), JournalError::Case::recoveryOnly)
        << "a return is made at most once per run";
    EXPECT_EQ(returned().size(), 1u);
}

TEST_F(FullscreenReturnTest, ASourceAlreadyShownIsRecordedConfirmedUnderTheReturnsOwnLockWithoutTheOverview) {
    const auto plan = capturePlan(token);
    ASSERT_TRUE(plan);
    dropPrivateDisplay();
    change([&](sim::SimState& state) { state.setCurrentSpace(kPhysical, s.space); });
    restore(*plan, nullptr);
    EXPECT_TRUE(presses().empty());
    const auto records = returned();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].phase, RecordPhase::confirmed);
    SpaceWriterLock other;
    EXPECT_NO_THROW(other.acquire(NativeSpaceStorage::newRun(), false)) << "the return's own lock was released";
}

TEST_F(FullscreenReturnTest, AdmissionsThatFailHoldWithTheirStageAndWriteNothing) {
    const auto plan = capturePlan(token);
    ASSERT_TRUE(plan);
    {
        auto journal = teardown(4);  // split confirmed, release not yet armed
        dropPrivateDisplay();
        EXPECT_EQ(cleanupTextOf([&] { restore(*plan, journal.get()); }),
                  "Fullscreen cleanup held at source-return-admission: invalidProof. No display or desktop effect was "
                  "replayed.");
    }
    EXPECT_FALSE(std::filesystem::exists(run / Nav::kReturnFile));
    EXPECT_EQ(nativeSpaceFailureOf([&] { restore(*plan, nullptr, 5); }), NativeSpaceFailure::Case::cancelled)
        << "another physical display";
    authority.inputEpoch = 8;
    EXPECT_EQ(nativeSpaceFailureOf([&] { restore(*plan, nullptr); }), NativeSpaceFailure::Case::cancelled)
        << "local input since the plan";
    EXPECT_FALSE(std::filesystem::exists(run / Nav::kReturnFile));
    EXPECT_FALSE(session->awaitingReview());
}

TEST_F(FullscreenReturnTest, APrivateDisplayStillOnlineRefusesTheRoute) {
    const auto plan = capturePlan(token);
    ASSERT_TRUE(plan);
    auto journal = teardown(6);
    EXPECT_EQ(cleanupTextOf([&] { restore(*plan, journal.get()); }),
              "Fullscreen cleanup held at source-return-route-admission: identityChanged. No display or desktop effect was "
              "replayed.");
    EXPECT_FALSE(std::filesystem::exists(run / Nav::kReturnFile));
}

TEST_F(FullscreenReturnTest, APlanIsTakenOnlyWhileTheTokenTheRouteAndTheSourceStillHold) {
    const auto withCaptured = [&](uint32_t captured) {
        auto other = token;
        other.captured = captured;
        return other;
    };
    auto otherRecord = token;
    otherRecord.id = platform::Uuid::random();
    EXPECT_FALSE(capturePlan(withCaptured(kPhysical))) << "a captured display other than the record's";
    EXPECT_FALSE(capturePlan(otherRecord)) << "another record id";
    int reads = 0;
    EXPECT_FALSE(session->captureFullscreenReturn(token, [&] {
        return Authority{1, 7u + reads++, true};
    })) << "local input between the two authority reads";
    ASSERT_TRUE(capturePlan(token)) << "the same token while nothing changed";

    activateOther();
    EXPECT_FALSE(capturePlan(token)) << "the source's app no longer in front";
    EXPECT_FALSE(std::filesystem::exists(run / Nav::kReturnFile));
}

TEST_F(FullscreenReturnTest, AnInterruptedAdaptationGivesAPlanThatCarriesItsOrigin) {
    const auto preparation =
        NativeFullscreenAdaptationPreparation::capture(s.source(), kPhysical, surface, 1, 1, 7, [] { return true; });
    EXPECT_EQ(
        nativeSpaceFailureOf([&] { session->captureInterruptedFullscreenReturn(preparation, 5, surface, surface, read()); }),
        NativeSpaceFailure::Case::identityChanged)
        << "another physical display than the preparation's";
    authority.inputEpoch = 8;
    EXPECT_FALSE(session->captureInterruptedFullscreenReturn(preparation, kPhysical, surface, surface, read()))
        << "local input since the preparation";
    authority.inputEpoch = 7;
    const auto plan = session->captureInterruptedFullscreenReturn(preparation, kPhysical, surface, surface, read());
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, (NativeFullscreenReturnPlan{s.source(), preparation, {1, 7}, kPhysical, surface, surface}));

    dropPrivateDisplay();
    restore(*plan, nullptr);
    const auto records = returned();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].adaptationOrigin, preparation.origin());
    EXPECT_EQ(VTNativeSpaceBridge::currentSpace(kPhysical), s.space);
}

}  // namespace
