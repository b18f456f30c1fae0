#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/files/Directories.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/fullscreen/MirroredFullscreenScenario.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using PreservationPhase = NativeFullscreenPreservationPhase;
using RecordPhase = FullscreenNavigationRecord::Phase;
using Nav = FullscreenNavigationJournal;

// The source S in full screen on the private display V that display 1
// mirrors, preserved by a session of a fresh run.
class FullscreenPreservationTest : public MirroredFullscreenTest {
protected:
    void SetUp() override {
        MirroredFullscreenTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        run = NativeSpaceStorage::newRun();
        session = std::make_unique<NativeSpacesSession>(run, NativeSpacePolicy::ownerQualification);
    }

    NativeFullscreenNavigationToken preserve(uint8_t ordinal = 0, uint64_t generation = 1) {
        phases.clear();
        auto preserving = session->preserveFullscreenSource(
            s.source(), kPhysical, surface, surface, ordinal,
            [generation] {
                return Authority{generation, 7, true};
            },
            [this](PreservationPhase phase) { phases.push_back(phase); });
        return runTask(std::move(preserving));
    }
    std::vector<FullscreenNavigationRecord> records() const { return Nav(run, Nav::kNavigationFile).ledger().records; }
    std::vector<std::string> presses() { return simulatedMac().read().missionControl.presses; }

    std::filesystem::path run;
    std::unique_ptr<NativeSpacesSession> session;
    std::vector<PreservationPhase> phases;
};

TEST_F(FullscreenPreservationTest, ASourceAlreadyCurrentIsRecordedConfirmedWithoutAPressAndARepeatWritesNothing) {
    const auto token = preserve();
    const auto written = records();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].phase, RecordPhase::confirmed);
    EXPECT_EQ(written[0].adaptationOrdinal, 0);
    EXPECT_EQ(written[0].display, surface);
    EXPECT_EQ(token, (NativeFullscreenNavigationToken{s.source(), written[0].id, 7, 0, kPhysical, surface, surface, 1}));
    EXPECT_TRUE(presses().empty());
    EXPECT_EQ(phases,
              (std::vector{PreservationPhase::entry, PreservationPhase::routeRead, PreservationPhase::routeAdmission,
                           PreservationPhase::journalOpen, PreservationPhase::sourceRead, PreservationPhase::sourceSnapshot,
                           PreservationPhase::journalArm, PreservationPhase::completed}));
    EXPECT_FALSE(session->awaitingReview());

    const std::string bytes = readAll(run / Nav::kNavigationFile);
    EXPECT_EQ(preserve(), token) << "the same generation and ordinal give the same record";
    EXPECT_EQ(readAll(run / Nav::kNavigationFile), bytes);
    EXPECT_EQ(phases.back(), PreservationPhase::sourceSnapshot) << "a repeat reports no completion";
}

TEST_F(FullscreenPreservationTest, AnotherDesktopOnThePairIsLeftByAJournaledPressAndProven) {
    preserve(0);
    showDesktop();
    const auto token = preserve(1);
    EXPECT_FALSE(presses().empty());
    EXPECT_EQ(VTNativeSpaceBridge::currentSpace(surface), s.space);
    const auto written = records();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].phase, RecordPhase::confirmed);
    EXPECT_EQ(written[1].adaptationOrdinal, 1);
    EXPECT_EQ(token.id, written[1].id);
    EXPECT_EQ(phases.back(), PreservationPhase::completed);
    EXPECT_NE(std::find(phases.begin(), phases.end(), PreservationPhase::journalArm), phases.end());
}

TEST_F(FullscreenPreservationTest, APressThatLandsElsewhereLeavesTheRecordUnknownAndHoldsTheRun) {
    showDesktop();
    change([&](sim::SimState& state) { state.missionControl.pressLandsOn = s.desktop; });
    EXPECT_EQ(nativeSpaceFailureOf([&] { preserve(); }), NativeSpaceFailure::Case::unknown);
    const auto written = records();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].phase, RecordPhase::unknown);
    EXPECT_TRUE(session->awaitingReview());
    EXPECT_TRUE(Nav::requiresHold(run));
    EXPECT_EQ(nativeSpaceFailureOf([&] { preserve(); }), NativeSpaceFailure::Case::unknown) << "refused at the entry";

    // The held run refuses every other writer.
    SpaceWriterLock other;
    EXPECT_EQ(nativeSpaceFailureOf([&] { other.acquire(NativeSpaceStorage::newRun(), false); }),
              NativeSpaceFailure::Case::unknown);
}

TEST_F(FullscreenPreservationTest, OrdinalsFollowInSequenceWithinAGeneration) {
    EXPECT_EQ(journalErrorOf([&] { preserve(1); }), JournalError::Case::unresolved) << "ordinal 1 without 0";
    EXPECT_EQ(nativeSpaceFailureOf([&] { preserve(4); }), NativeSpaceFailure::Case::cancelled);
    EXPECT_TRUE(records().empty());
    preserve(0, 1);
    preserve(0, 2);  // an older generation does not count for the sequence
    EXPECT_EQ(records().size(), 2u);
    EXPECT_EQ(journalErrorOf([&] { preserve(2, 2); }), JournalError::Case::unresolved);
    EXPECT_FALSE(session->awaitingReview());
}

}  // namespace
