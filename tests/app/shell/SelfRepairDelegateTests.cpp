#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/repair/InstallIdentity.h"
#include "native/App/repair/SelfRepair.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/session/ControllerCaptureDiagnostics.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/SamplePairing.h"
#include "tests/app/repair/RepairFixture.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/shell/IdleCapture.h"
#include "tests/app/shell/SilentAudio.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/RefusingAddress.h"
#include "tests/support/RunTask.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;

// An idle capture whose stop failure the test holds or clears.
class NoAccess final : public shell::AccessSwitch {
public:
    void beginLocallyApprovedAccessIntent(shell::ConfirmRecentPairing) override {}
    void toggleAccess() override {}
};

// Thrown by the relaunch double in place of ending the process: it unwinds
// the idle watchdog that asked for the relaunch, which then ends.
struct ApplicationEnded : std::exception {
    const char* what() const noexcept override { return "the application relaunched"; }
};

// The real launch repair and scan; the relaunch is noted (with the tick it
// came on) instead of ending the test's process.
class NotedRelaunch final : public shell::SelfRepairHost {
public:
    void relaunch(bool resumeAccess) override {
        relaunches.push_back({resumeAccess, delegate->selfRepairCheck().selfRepairTicks()});
        status = delegate->mainWindow().status().text().toStdString();
        // A real relaunch never returns: its process ends here, so no later
        // tick can relaunch again. The test's process goes on without the
        // watchdog, refreshing the window.
        throw ApplicationEnded();
    }
    struct Relaunch {
        bool resumeAccess;
        int64_t tick;
        bool operator==(const Relaunch&) const = default;
    };
    std::vector<Relaunch> relaunches;
    std::string status;
    const shell::AppDelegate* delegate = nullptr;
};

class SelfRepairDelegateTest : public RepairFixture {
protected:
    void SetUp() override {
        RepairFixture::SetUp();
        KeyringSession::shared();
        IdentityStore::remove();
        controller_ = std::make_shared<CaptureController>();
    }
    void TearDown() override {
        // The launch's diagnostics run and drain go on after the test: they end on the event loop,
        // which the keychain's calls no longer turn, before the process does.
        closeDelegate();
        // Its queues drain and its input monitors end while the case's
        // simulated Mac and home are still there.
        controller_.reset();
        IdentityStore::remove();
        RepairFixture::TearDown();
    }

    shell::AppDelegate& launch() {
        shell::ShellServices services{capture_, std::make_shared<SilentAudio>(), std::make_shared<NoAccess>(), nullptr, capture_};
        services.diagnostics = std::make_shared<shell::ControllerCaptureDiagnostics>(controller_);
        services.selfRepair = repair_;
        delegate_ = std::make_unique<shell::AppDelegate>(application_, services);
        repair_->delegate = delegate_.get();
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        return *delegate_;
    }
    // Runs the application for `ticks` of its watchdog's ticks of virtual time
    // and returns its held checks as they stood then, read half a tick after
    // the last: one turn of the event loop may run several ticks, so a count
    // read once the loop returns could include later ones.
    int64_t runTicks(int64_t ticks) { return runTask(heldChecksAt(kTick * ticks + kTick / 2)); }
    QCoro::Task<int64_t> heldChecksAt(std::chrono::milliseconds after) {
        co_await clock().pause(after);
        co_return delegate_->selfRepairCheck().heldChecks();
    }
    // Lets the launch's diagnostic stores and drains end (a drain's request left
    // out would never be answered), then destroys the delegate.
    void closeDelegate() {
        if (delegate_) EXPECT_TRUE(waitUntil([&] { return delegate_->remoteDiagnostics().idle(); }));
        delegate_.reset();
        finishDestroyedDelegate();
    }
    static platform::UserDefaults defaults() { return platform::UserDefaults::standard(); }
    // The watchdog's interval.
    static constexpr std::chrono::milliseconds kTick{2000};

    shell::SharedApplication application_{[] {}};
    std::shared_ptr<IdleCapture> capture_ = std::make_shared<IdleCapture>();
    std::shared_ptr<CaptureController> controller_;
    std::shared_ptr<NotedRelaunch> repair_ = std::make_shared<NotedRelaunch>();
    std::unique_ptr<shell::AppDelegate> delegate_;
    // The saved pairing's website: its details and diagnostics requests are refused at once.
    RefusingAddress unanswered_;
};

TEST_F(SelfRepairDelegateTest, AStopFailureHeldOnTwoIdleTicksShowsTheRepairAndRelaunches) {
    launch();
    capture_->stopFailure = true;
    runTicks(10);
    ASSERT_EQ(repair_->relaunches.size(), 1u);
    EXPECT_EQ(repair_->relaunches[0], (NotedRelaunch::Relaunch{false, 2}));
    EXPECT_EQ(repair_->status, shell::AppDelegate::repairingText);
}

// The same held records on every check: a first launch relaunches at tick
// 15; a relaunched one whose own repair could not archive them never does.
TEST_F(SelfRepairDelegateTest, RecordsARelaunchCouldNotArchiveStayHeldWithoutAnotherRelaunch) {
    heldRun(kHeldRun);
    write(support() / SelfRepair::archiveName, "a file where the archive belongs");
    for (const bool relaunched : {false, true}) {
        SCOPED_TRACE(relaunched);
        repair_->relaunches.clear();
        if (relaunched) defaults().setDouble(SelfRepair::relaunchKey, 1.7e9);
        launch();
        EXPECT_FALSE(defaults().doubleForKey(SelfRepair::relaunchKey)) << "the launch repair ran";
        const int64_t heldChecks = runTicks(60);
        if (relaunched) {
            EXPECT_TRUE(repair_->relaunches.empty());
            EXPECT_EQ(heldChecks, 12);
        } else {
            ASSERT_EQ(repair_->relaunches.size(), 1u);
            EXPECT_EQ(repair_->relaunches[0].tick, 15);
        }
        EXPECT_TRUE(fs::exists(support() / SelfRepair::runRootName / kHeldRun));
        closeDelegate();
    }
}

TEST_F(SelfRepairDelegateTest, TheLaunchReportsItsRepairAsStage95) {
    heldRun(kHeldRun);
    std::vector<RemoteDiagnosticIncident> reports;
    // The delivery stores reports only for a paired Mac; the hook sees them all.
    shell::ShellServices services{capture_, std::make_shared<SilentAudio>(), std::make_shared<NoAccess>(), nullptr, capture_};
    const auto diagnostics = std::make_shared<shell::ControllerCaptureDiagnostics>(controller_);
    struct Reporting final : shell::CaptureDiagnostics {
        std::shared_ptr<shell::ControllerCaptureDiagnostics> inner;
        std::vector<RemoteDiagnosticIncident>* reports;
        NumericDiagnosticTrail& trail() override { return inner->trail(); }
        void noteDiagnosticEvent(int64_t a, int64_t b, int64_t c, int64_t d) override { inner->noteDiagnosticEvent(a, b, c, d); }
        std::map<std::string, int64_t> pipelineCounters() const override { return inner->pipelineCounters(); }
        void setReportHandler(ReportHandler) override {
            inner->setReportHandler([this](const RemoteDiagnosticIncident& report) { reports->push_back(report); });
        }
        void recordSelfRepair(int64_t archived, bool restored) override { inner->recordSelfRepair(archived, restored); }
        void recordIdleSleepFailure(const std::exception_ptr& error) override { inner->recordIdleSleepFailure(error); }
        void enableLocalDiagnostics(bool on) override { inner->enableLocalDiagnostics(on); }
        void discardDetailedDiagnostics() override { inner->discardDetailedDiagnostics(); }
        bool holdsRetainedEvidence() const override { return inner->holdsRetainedEvidence(); }
        bool holdsCleanupDiagnostic() const override { return inner->holdsCleanupDiagnostic(); }
        std::string exportLocalDiagnostics() const override { return inner->exportLocalDiagnostics(); }
    };
    auto reporting = std::make_shared<Reporting>();
    reporting->inner = diagnostics;
    reporting->reports = &reports;
    services.diagnostics = reporting;
    services.selfRepair = repair_;
    delegate_ = std::make_unique<shell::AppDelegate>(application_, services);
    repair_->delegate = delegate_.get();
    application_.setDelegate(delegate_.get());
    application_.finishLaunching();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, "capture");
    EXPECT_EQ(reports[0].fields.at("stage"), 95);
    EXPECT_EQ(reports[0].fields.at("code"), 1);
    EXPECT_EQ(reports[0].fields.at("origin"), 1) << "display 1 already shows the recorded mode";
}

TEST_F(SelfRepairDelegateTest, AReplacedBundleAfterAResumingHandoverRemembersStart) {
    auto pairing = samplePairing();
    pairing.Endpoint = unanswered_.origin();
    IdentityStore::save(pairing);
    auto stored = defaults();
    ASSERT_TRUE(AccessIntentPreference::set(false, pairing, stored));
    stored.setString(InstallIdentity::markerKey, "1:1");
    const double now = static_cast<double>(clock().wallMilliseconds()) / 1000.0;
    stored.setDouble(InstallIdentity::handoverKey, now - 90);
    stored.setBool(InstallIdentity::resumeAccessKey, true);
    launch();
    EXPECT_EQ(AccessIntentPreference::remembered(pairing, stored), true);
    EXPECT_EQ(stored.stringForKey(InstallIdentity::markerKey), InstallIdentity::marker(*platform::BundleInfo::mainURL()));
    EXPECT_FALSE(stored.doubleForKey(InstallIdentity::handoverKey));
}

}  // namespace
}  // namespace vantoro::testing
