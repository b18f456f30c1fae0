#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/DisplayServices.h"
#include "tests/spaces/LiveOwnedDisplay.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using JournalCase = JournalError::Case;

const std::string kSessionChild = testBinaryDir() + "/tests/doubles/session-child";

// The private display's hold as a capture drives it, over a real run under
// Application Support and the simulated Mac's live main display.
class SessionOwnedDisplayTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        run_ = NativeSpaceStorage::newRun();
        desktop_.emplace();
        binding_ = bindingForMainDisplay(*desktop_);
    }
    // The adapter goes (releasing a display a case left created) while this
    // case's simulated Mac is still there.
    void TearDown() override {
        desktop_.reset();
        SpacesRootTest::TearDown();
    }

    const std::filesystem::path& run() const { return run_; }
    std::string journalBytes() const { return readAll(run_ / DurableJournal::kFileName); }
    nlohmann::json record() const { return nlohmann::json::parse(journalBytes()).at("ownedDisplay"); }

    // Every refusal writes nothing.
    JournalCase refusalOf(const std::function<void()>& action) const {
        const std::string before = journalBytes();
        const JournalCase refusal = journalErrorOf(action);
        EXPECT_EQ(journalBytes(), before);
        return refusal;
    }

    // The created display, observed into the record.
    void createAndObserve(NativeSpacesSession& session) {
        ASSERT_TRUE(runTask(desktop_->adaptWithWidth(1280, 720, 2)));
        surface_ = desktop_->displayID();
        surfaceUUID_ = platform::DisplayServices::uuid(surface_).value();
        session.observeOwnedDisplay(surface_, surfaceUUID_, platform::JsonWriter::canonical(*desktop_->normalOwnedPreimage()));
    }
    NativeOwnedDisplayRelease liveRelease() const { return releaseOfLiveDisplay(binding_.physical, surface_, surfaceUUID_); }

    // The lines a second process prints when it tries to drive the run.
    std::vector<std::string> secondProcessDrives() const {
        const std::string command = kSessionChild + " " + run_.string() + " drive";
        FILE* pipe = ::popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::vector<std::string> lines;
        char line[512];
        while (pipe && std::fgets(line, sizeof line, pipe)) lines.emplace_back(line, std::strcspn(line, "\n"));
        EXPECT_EQ(pipe ? ::pclose(pipe) : -1, 0);
        return lines;
    }

    std::optional<VTDesktopAdapter> desktop_;
    NativeOwnedDisplayBinding binding_;
    uint32_t surface_ = 0;
    std::string surfaceUUID_;

private:
    std::filesystem::path run_;
};

TEST_F(SessionOwnedDisplayTest, ACaptureHoldsItsDisplayFromPreparationToRelease) {
    NativeSpacesSession session(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_FALSE(session.awaitingReview());
    EXPECT_FALSE(session.complete());

    session.prepareOwnedDisplay(binding_);
    auto stored = nlohmann::json::parse(journalBytes());
    EXPECT_EQ(stored.at("format"), 3);
    EXPECT_TRUE(stored.at("intents").empty());
    EXPECT_EQ(record().at("binding").at("id"), binding_.id.string());
    EXPECT_EQ(record().at("dispatchArmed"), false);

    session.armOwnedDisplay();
    EXPECT_EQ(record().at("dispatchArmed"), true);
    const std::string armed = journalBytes();
    session.armOwnedDisplay();  // a repeated arm writes nothing
    EXPECT_EQ(journalBytes(), armed);
    // Armed, the run holds every other writer off until it is released.
    EXPECT_FALSE(newRunMayTakeWriterLock());
    EXPECT_FALSE(session.cancelPreparedOwnedDisplayIfUnarmed());
    EXPECT_EQ(journalBytes(), armed);

    createAndObserve(session);
    EXPECT_EQ(record().at("surface"), surface_);
    EXPECT_EQ(record().at("surfaceUUID"), surfaceUUID_);
    EXPECT_FALSE(record().at("ownedPreimage").is_null());

    ASSERT_TRUE(desktop_->closeChecked());
    session.finishOwnedDisplay(liveRelease());
    EXPECT_FALSE(record().at("released").is_null());
    EXPECT_EQ(nlohmann::json::parse(journalBytes()).at("format"), 3);
    EXPECT_TRUE(newRunMayTakeWriterLock());

    // Finished, the record stays but is no longer this session's to drive.
    EXPECT_EQ(refusalOf([&] { session.cancelPreparedOwnedDisplayIfUnarmed(); }), JournalCase::recoveryOnly);
    EXPECT_EQ(refusalOf([&] { session.armOwnedDisplay(); }), JournalCase::recoveryOnly);
    EXPECT_EQ(refusalOf([&] { session.prepareOwnedDisplay(binding_); }), JournalCase::recoveryOnly);
}

TEST_F(SessionOwnedDisplayTest, AFinishThatDoesNotMatchTheDisplayMayBeCorrected) {
    NativeSpacesSession session(run(), NativeSpacePolicy::ownerQualification);
    session.prepareOwnedDisplay(binding_);
    session.armOwnedDisplay();
    createAndObserve(session);
    ASSERT_TRUE(desktop_->closeChecked());
    NativeOwnedDisplayRelease wrong = liveRelease();
    wrong.retiredSurface += 1;
    EXPECT_EQ(refusalOf([&] { session.finishOwnedDisplay(wrong); }), JournalCase::invalidProof);
    session.finishOwnedDisplay(liveRelease());
    EXPECT_FALSE(record().at("released").is_null());
}

TEST_F(SessionOwnedDisplayTest, AnUnarmedHoldIsCancelledAndEndsThere) {
    NativeSpacesSession session(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_FALSE(session.cancelPreparedOwnedDisplayIfUnarmed());  // no record yet
    session.prepareOwnedDisplay(binding_);
    EXPECT_TRUE(session.cancelPreparedOwnedDisplayIfUnarmed());
    EXPECT_EQ(record().at("cancelledBeforeDispatch"), true);
    EXPECT_EQ(record().at("dispatchArmed"), false);
    EXPECT_TRUE(newRunMayTakeWriterLock());
    EXPECT_EQ(refusalOf([&] { session.armOwnedDisplay(); }), JournalCase::recoveryOnly);
    EXPECT_EQ(refusalOf([&] { session.cancelUnarmedOwnedDisplay(); }), JournalCase::recoveryOnly);
    EXPECT_EQ(refusalOf([&] { session.cancelPreparedOwnedDisplayIfUnarmed(); }), JournalCase::recoveryOnly);

    NativeSpacesSession other(NativeSpaceStorage::newRun(), NativeSpacePolicy::ownerQualification);
    other.prepareOwnedDisplay(bindingForMainDisplay(*desktop_));
    other.cancelUnarmedOwnedDisplay();
    EXPECT_TRUE(newRunMayTakeWriterLock());
}

TEST_F(SessionOwnedDisplayTest, APreparationNotOfThisProcessOrHostWritesNothing) {
    struct Refusal {
        const char* name;
        std::function<void(NativeOwnedDisplayBinding&)> change;
        JournalCase refusal;
    };
    const Refusal refusals[] = {
        {"another owner", [](auto& binding) { binding.ownerPID += 1; }, JournalCase::recoveryOnly},
        {"a birth one microsecond off", [](auto& binding) { binding.ownerBirth += 1; }, JournalCase::recoveryOnly},
        {"the host in lower case",
         [](auto& binding) {
             auto& host = binding.recoveryIdentity->hostUUID;
             std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
         },
         JournalCase::invalidProof},
        {"another physical display's UUID", [](auto& binding) { binding.recoveryIdentity->physicalUUID = kSurfaceUUID; },
         JournalCase::invalidProof},
        {"a physical display without a UUID",
         [](auto& binding) {
             binding.physical = 77;
             binding.recoveryIdentity->physicalUUID = kSurfaceUUID;
         },
         JournalCase::unqualified},
        {"a binding out of its limits", [](auto& binding) { binding.width = 0; }, JournalCase::invalidProof},
    };
    for (const auto& refusal : refusals) {
        const auto directory = NativeSpaceStorage::newRun();
        NativeSpacesSession session(directory, NativeSpacePolicy::ownerQualification);
        const std::string before = readAll(directory / DurableJournal::kFileName);
        NativeOwnedDisplayBinding binding = binding_;
        refusal.change(binding);
        EXPECT_EQ(journalErrorOf([&] { session.prepareOwnedDisplay(binding); }), refusal.refusal) << refusal.name;
        EXPECT_EQ(readAll(directory / DurableJournal::kFileName), before) << refusal.name;
        EXPECT_TRUE(newRunMayTakeWriterLock()) << refusal.name << ": the lock outlived the refusal";
    }

    // Without a recovery identity there is no host or display to compare.
    NativeOwnedDisplayBinding plain = binding_;
    plain.recoveryIdentity.reset();
    NativeSpacesSession session(run(), NativeSpacePolicy::ownerQualification);
    session.prepareOwnedDisplay(plain);
    EXPECT_FALSE(record().at("binding").contains("recoveryIdentity"));
}

TEST_F(SessionOwnedDisplayTest, PreparingTwiceIsRefusedBeforeTheLockIsAsked) {
    NativeSpacesSession session(run(), NativeSpacePolicy::ownerQualification);
    session.prepareOwnedDisplay(binding_);
    // Another holder of the writer lock would make a lock attempt fail as
    // NativeSpaceFailure; the refusal comes first.
    SpaceWriterLock other;
    other.acquire(run(), false);
    EXPECT_EQ(refusalOf([&] { session.prepareOwnedDisplay(binding_); }), JournalCase::recoveryOnly);
    EXPECT_THROW(session.armOwnedDisplay(), NativeSpaceFailure);
    EXPECT_EQ(record().at("dispatchArmed"), false);
}

TEST_F(SessionOwnedDisplayTest, ASecondProcessOverTheArmedRunStartsHeldAndCannotDriveIt) {
    NativeSpacesSession session(run(), NativeSpacePolicy::ownerQualification);
    session.prepareOwnedDisplay(binding_);
    session.armOwnedDisplay();
    const std::string armed = journalBytes();
    EXPECT_EQ(secondProcessDrives(), (std::vector<std::string>{"awaitingReview true", "prepare recoveryOnly", "arm recoveryOnly",
                                                               "finish recoveryOnly", "ownerCheck recoveryOnly"}));
    EXPECT_EQ(journalBytes(), armed);
    // The owner's own session is untouched by the attempt.
    EXPECT_FALSE(session.cancelPreparedOwnedDisplayIfUnarmed());
    createAndObserve(session);
}

TEST_F(SessionOwnedDisplayTest, AnOwnerKilledAfterArmingLeavesTheRunHeldForEveryLaterSession) {
    killWhenStopped(kSessionChild, {run().string(), "arm-and-stop"});
    const std::string armed = journalBytes();
    EXPECT_EQ(record().at("dispatchArmed"), true);

    NativeSpacesSession later(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_TRUE(later.awaitingReview());
    EXPECT_EQ(refusalOf([&] { later.prepareOwnedDisplay(binding_); }), JournalCase::recoveryOnly);
    EXPECT_EQ(refusalOf([&] { later.armOwnedDisplay(); }), JournalCase::recoveryOnly);
    EXPECT_EQ(refusalOf([&] { later.cancelPreparedOwnedDisplayIfUnarmed(); }), JournalCase::recoveryOnly);
    EXPECT_EQ(secondProcessDrives(), (std::vector<std::string>{"awaitingReview true", "prepare recoveryOnly", "arm recoveryOnly",
                                                               "finish recoveryOnly", "ownerCheck recoveryOnly"}));
    // A sibling run may not take the writer lock while this one holds.
    EXPECT_FALSE(newRunMayTakeWriterLock());
    NativeSpacesSession sibling(NativeSpaceStorage::newRun(), NativeSpacePolicy::ownerQualification);
    EXPECT_THROW(sibling.prepareOwnedDisplay(bindingForMainDisplay(*desktop_)), NativeSpaceFailure);
    EXPECT_EQ(journalBytes(), armed);
}

}  // namespace
