#include <chrono>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "platform/files/Directories.h"
#include "tests/app/shell/MainWindowTest.h"

namespace vantoro::testing {
namespace {

constexpr const char* kNoCreation =
    "Desktop review stopped: Exactly one eligible pending desktop creation is required. Nothing was changed. Nothing "
    "was replayed.";

// A restore held until the test lets it end, with the outcome the test chose.
class HeldDesktops final : public shell::NativeDesktops {
public:
    QCoro::Task<void> restoreNativeDesktops(Recovery recovery, StillValid stillValid) override {
        recoveries.push_back(recovery);
        validAtStart = stillValid();
        while (held) co_await platform::Clock::current().pause(std::chrono::milliseconds(5));
        if (refusal) throw MacError::message(*refusal);
        status = "Owned window moves restored. New empty desktops were kept.";
    }
    QCoro::Task<NativeCreateReview::Preview> previewNativeCreateReview(StillValid) override {
        throw MacError::message("not asked");
        co_return NativeCreateReview::Preview{};
    }
    QCoro::Task<void> acknowledgeNativeCreateReview(NativeCreateReview::Preview, StillValid) override { co_return; }
    std::string nativeSpacesStatus() const override { return status; }

    std::vector<Recovery> recoveries;
    bool validAtStart = false;
    bool held = true;
    std::optional<std::string> refusal;
    std::string status;
};

class DesktopActionsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The clock is real here: the tasks' pauses must end on their own.
        platform::Clock::setCurrent(nullptr);
    }
    QString feedback() const { return controls().nativeSpacesFeedback->text(); }
    QPushButton& restore() const { return *controls().restoreDesktopsButton; }
    QPushButton& review() const { return *controls().reviewDesktopCreationButton; }

    // A run whose desktop creation on display 1 was pressed and never proven.
    std::filesystem::path runWithUnknownCreate() {
        grantPermissions();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        const auto run = NativeSpaceStorage::newRun();
        NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
        DurableJournal journal(run, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        journal.markUnknown(journal.prepare(Command::create(1), adapter.snapshot(), Authority{1, 1, true}));
        return run;
    }
    static std::string createPhase(const std::filesystem::path& run) {
        std::ifstream file(run / DurableJournal::kFileName);
        return nlohmann::json::parse(file).at("intents").at(0).at("phase");
    }
    QMessageBox* reviewAlert() {
        QMessageBox* found = nullptr;
        waitUntil([&] {
            const auto shown = alerts("createReview");
            found = shown.empty() ? nullptr : shown.front();
            return found != nullptr;
        });
        return found;
    }
    void answer(QMessageBox& alert, const char* title) {
        for (auto* button : alert.buttons()) {
            if (button->text() == title) button->click();
        }
    }
};

TEST_F(DesktopActionsTest, ARestoreRunsOnceAtATimeAndReportsInTheCard) {
    auto desktops = std::make_shared<HeldDesktops>();
    launch(desktops);
    EXPECT_EQ(feedback(), shell::WindowControls::nativeSpacesText);
    EXPECT_TRUE(restore().isEnabled());
    EXPECT_TRUE(review().isEnabled());
    restore().click();
    restore().click();
    EXPECT_FALSE(restore().isEnabled());
    EXPECT_FALSE(review().isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !desktops->recoveries.empty(); }));
    delegate_->restoreNativeSpaces();
    review().click();
    desktops->held = false;
    ASSERT_TRUE(waitUntil([&] { return restore().isEnabled(); }));
    EXPECT_EQ(desktops->recoveries, std::vector{shell::NativeDesktops::Recovery::includingEarlierRuns});
    EXPECT_TRUE(desktops->validAtStart);
    EXPECT_EQ(feedback(), "Owned window moves restored. New empty desktops were kept.");
    EXPECT_TRUE(review().isEnabled());

    desktops->refusal = "Wait for desktop arrangement to stop.";
    restore().click();
    ASSERT_TRUE(waitUntil([&] { return restore().isEnabled(); }));
    EXPECT_EQ(feedback(), "Some desktop effects need local review. Nothing was replayed: Wait for desktop arrangement to stop.");
}

TEST_F(DesktopActionsTest, WithNothingArrangedTheRestoreReportsTheWindowsRestored) {
    launch();
    restore().click();
    ASSERT_TRUE(waitUntil([&] { return restore().isEnabled(); }));
    EXPECT_EQ(feedback(), "Owned window moves restored. New empty desktops were kept.");
}

TEST_F(DesktopActionsTest, ARunHeldByAnUnprovenCreationIsReportedAndKept) {
    // A run whose unproven desktop creation holds it: the restore leaves it for review.
    const auto run = runWithUnknownCreate();
    launch();
    restore().click();
    ASSERT_TRUE(waitUntil([&] { return restore().isEnabled(); }));
    EXPECT_EQ(feedback(), "Some desktop effects remain unknown. Receipts were kept for local review.");
    EXPECT_EQ(createPhase(run), "effectUnknown");
    EXPECT_EQ(NativeSpaceStorage::recoverableRuns(), std::vector{run});
}

TEST_F(DesktopActionsTest, WithoutExactlyOnePendingCreationTheReviewStopsBeforeAsking) {
    launch();
    review().click();
    ASSERT_TRUE(waitUntil([&] { return review().isEnabled(); }));
    EXPECT_EQ(feedback().toStdString(), kNoCreation);
    EXPECT_TRUE(alerts("createReview").empty());

    const auto first = runWithUnknownCreate();
    runWithUnknownCreate();
    review().click();
    ASSERT_TRUE(waitUntil([&] { return review().isEnabled(); }));
    EXPECT_EQ(feedback().toStdString(), kNoCreation);
    EXPECT_EQ(createPhase(first), "effectUnknown");
}

TEST_F(DesktopActionsTest, TheOwnerSeesTheDesktopsThenCancelsOrEndsTheOldAttempt) {
    const auto run = runWithUnknownCreate();
    launch();
    const QString before = feedback();
    review().click();
    QMessageBox* alert = reviewAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Vantoro");
    EXPECT_EQ(alert->text(), "Review desktop creation");
    EXPECT_TRUE(alert->informativeText().startsWith("Latest observation: ")) << alert->informativeText().toStdString();
    EXPECT_TRUE(alert->informativeText().contains(
        " earlier desktops are no longer present; 0 earlier windows changed desktop or are unverified.\n\nKeep every "
        "current desktop and window and end this old attempt?"));
    EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(review().isEnabled());
    answer(*alert, "Cancel");
    ASSERT_TRUE(waitUntil([&] { return review().isEnabled(); }));
    EXPECT_EQ(feedback(), before);
    EXPECT_EQ(createPhase(run), "effectUnknown");

    review().click();
    alert = reviewAlert();
    ASSERT_NE(alert, nullptr);
    answer(*alert, "Keep current state and end attempt");
    ASSERT_TRUE(waitUntil([&] { return review().isEnabled(); }));
    EXPECT_EQ(feedback().toStdString(), NativeCreateReview::endedText);
    EXPECT_EQ(createPhase(run), "reviewedRelinquished");
}

}  // namespace
}  // namespace vantoro::testing
