#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/diagnostics/DiagnosticFailureFile.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/diagnostics/HeldCleanupReason.h"
#include "native/App/fullscreen/NativeFullscreenTeardownFailure.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenResolverDiagnostic.h"
#include "platform/files/Directories.h"
#include "platform/files/UserDefaults.h"
#include "platform/types/GenericErrorDescription.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using FailureOrigin = CaptureController::FailureOrigin;

constexpr const char* kMissingDisplay = "The captured display is missing.";

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Every file under `root`, through no link.
std::vector<fs::path> filesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    if (!fs::is_directory(fs::symlink_status(root))) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

// A capture controller whose reports are collected, as the application
// delegate's delivery hook would receive them.
class CaptureFailureReportTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        capture().remoteDiagnosticIncident = [this](const RemoteDiagnosticIncident& report) { reports.push_back(report); };
    }

    // A copy of the built bundle that names itself the preview build.
    void usePreviewBundle() {
        const auto bundle = home() / "Preview.app";
        fs::create_directories(bundle / "Contents");
        std::string plist = fileBytes(fs::path(testBundle()) / "Contents/Info.plist");
        const std::string builtIdentifier = "<string>com.vantoro.mac</string>";
        ASSERT_NE(plist.find(builtIdentifier), std::string::npos);
        plist.replace(plist.find(builtIdentifier), builtIdentifier.size(),
                      std::string("<string>") + CaptureController::previewBundleIdentifier + "</string>");
        std::ofstream(bundle / "Contents/Info.plist") << plist;
        setEnvironment("VANTORO_MAIN_BUNDLE", bundle.string());
    }
    void writePreference(bool enabled) { platform::UserDefaults::standard().setBool(DiagnosticPreference::key, enabled); }

    // A capture start that reaches the entry, the first seven stages and the
    // readiness checks up to `lastStage`, then fails there.
    std::vector<int64_t> failStartAt(int64_t lastStage) {
        ++capture().generationForTesting();
        // The entry reaches stage 1 afresh; the evidence begins once the previous stop is over.
        capture().startEvidenceForTesting().restartStages();
        capture().setStartFailureStageForTesting(1);
        capture().startEvidenceForTesting().begin(capture().windows().beginArrangement());
        std::vector<int64_t> reached{1};
        for (int64_t stage : {2, 3, 4, 5, 6, 7, 81, 82, 83, 84, 85, 86, 87, 88, 89}) {
            if (stage > lastStage) break;
            capture().setStartFailureStageForTesting(stage);
            reached.push_back(stage);
        }
        capture().retainPrimaryFailure(std::make_exception_ptr(MacError::message(kMissingDisplay)), FailureOrigin::start);
        return reached;
    }
    // A stop whose owned-desktop restore fails, so its cleanup stays held.
    void holdStop() {
        capture().cleanupDesktopsForTesting().restoreOwnedDesktops = []() -> QCoro::Task<void> {
            throw MacError::message("Desktop restore failed.");
            co_return;
        };
        runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
        ASSERT_TRUE(capture().lastStopFailure());
    }

    fs::path failuresRoot() const { return platform::Directories::applicationSupport() / DiagnosticFailureFile::rootName; }
    // The failure file of `kind` of the present generation.
    fs::path failureFile(const char* kind) {
        const auto generation = std::to_string(capture().generationForTesting());
        return failuresRoot() / ("run-" + capture().diagnosticFailureRunForTesting().string() + "-generation-" + generation) /
               ("failure-" + std::to_string(getpid()) + "-" + generation + "-" + kind + ".json");
    }
    // The trail rows of stage 11 with code `code` in arg1: their arg0 values.
    std::vector<int64_t> evidenceRows(int64_t code) {
        std::vector<int64_t> values;
        for (const auto& row : capture().numericTrail().rows())
            if (row[4] == 11 && row[7] == code) values.push_back(row[6]);
        return values;
    }

    std::vector<RemoteDiagnosticIncident> reports;
};

TEST_F(CaptureFailureReportTest, APreviewFailureWithDiagnosticsOffLeavesOnlyTheFile) {
    usePreviewBundle();
    writePreference(false);
    failStartAt(85);

    const auto file = failureFile("primary");
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_EQ(modeOf(failuresRoot()), 0700u);
    const std::string bytes = fileBytes(file);
    EXPECT_NO_THROW(DiagnosticFailureFile::numeric(bytes));
    const auto record = Json::parse(bytes);
    EXPECT_EQ(record.at("primary").at("stage"), 85);
    EXPECT_EQ(record.at("primary").at("origin"), 0);
    EXPECT_EQ(record.at("primary").at("kind"), 3);
    EXPECT_EQ(record.at("primary").at("generation"), capture().generationForTesting());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(capture().numericTrail().rows().empty());
}

TEST_F(CaptureFailureReportTest, WithDiagnosticsOnOneReportPerCaptureIsHandedOverAndTheFileIsStillWritten) {
    usePreviewBundle();
    const auto reached = failStartAt(85);

    ASSERT_EQ(reports.size(), 1u);
    const auto report = reports.front();
    EXPECT_TRUE(report.valid());
    EXPECT_EQ(report.type, "capture");
    EXPECT_EQ(report.fields.at("stage"), 85);
    EXPECT_EQ(report.fields.at("origin"), 0);
    EXPECT_EQ(report.fields.at("code"), 0) << "MacError.message is its first case";
    EXPECT_EQ(evidenceRows(7100), reached) << "each start stage once";
    EXPECT_EQ(evidenceRows(7010), std::vector<int64_t>{0}) << "no local input since the start";
    EXPECT_TRUE(report.fields.contains("trail0_seq")) << "the report carries the trail";
    EXPECT_TRUE(fs::exists(failureFile("primary"))) << "the file leaves the trail out and so passes its validator";

    capture().setStartFailureStageForTesting(86);
    capture().retainPrimaryFailure(std::make_exception_ptr(MacError::message("Another failure.")), FailureOrigin::streamStart);
    capture().retainSessionFailure(SessionFailureReason::captureStart);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1].reportId, report.reportId);
    EXPECT_EQ(reports[2], report) << "later failures only republish the first";
    EXPECT_EQ(capture().startEvidence().primaryFailure()->at("stage"), 85);
}

TEST_F(CaptureFailureReportTest, AnotherBuildNeverMakesTheFailureDirectory) {
    failStartAt(85);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(failuresRoot())));
}

TEST_F(CaptureFailureReportTest, ASessionFailureIsRecordedAtStageTenWithItsReason) {
    capture().retainSessionFailure(SessionFailureReason::transportExit);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].fields.at("stage"), 10);
    EXPECT_EQ(reports[0].fields.at("code"), 3);
    EXPECT_FALSE(reports[0].fields.contains("origin"));
}

TEST_F(CaptureFailureReportTest, AHeldStopRefusesAFreshConnectionAndReportsGateSixOncePerGeneration) {
    holdStop();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, "cleanup");
    EXPECT_EQ(reports[0].fields.at("stage"), 108) << "restore-owned-desktops";
    ASSERT_TRUE(capture().cleanupDiagnostic());
    EXPECT_EQ(capture().cleanupDiagnostic()->at("stage"), "restore-owned-desktops");
    EXPECT_EQ(capture().cleanupDiagnostic()->at("failureKind"), "capture-or-display-cleanup");

    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            capture().requireFreshConnectionReady(std::nullopt);
            ADD_FAILURE() << "a held cleanup admits no connection";
        } catch (const MacError& error) {
            EXPECT_EQ(error.text(), CaptureController::cleanupHeldText);
        }
    }
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1].fields.at("admissionGate"), 6);
    EXPECT_EQ(reports[1].fields.at("stage"), 90);
    EXPECT_TRUE(reports[1].valid());
    EXPECT_EQ(reports[2].reportId, reports[1].reportId);

    writePreference(false);
    EXPECT_THROW(capture().requireFreshConnectionReady(false), MacError);
    EXPECT_EQ(reports.size(), 3u) << "no admission report while diagnostics are off";
}

TEST_F(CaptureFailureReportTest, AStopStartsFromEmptyCleanupEvidence) {
    // What an earlier stop left: a cleanup phase and one unavailable read.
    capture().cleanupEvidenceForTesting().recordCleanupPhase(2);
    NativeFullscreenResolverDiagnostic::beginCleanup(1);
    NativeFullscreenResolverDiagnostic::unavailable(NativeFullscreenResolverDiagnostic::Site::axWindows);
    NativeFullscreenResolverDiagnostic::endCleanup();
    ASSERT_EQ(NativeFullscreenResolverDiagnostic::cleanupFields().at("cleanupAXUnavailableCount"), 1);

    std::optional<std::map<std::string, int64_t>> fieldsInRun;
    capture().cleanupDesktopsForTesting().restoreOwnedDesktops = [&fieldsInRun]() -> QCoro::Task<void> {
        fieldsInRun = NativeFullscreenResolverDiagnostic::cleanupFields();
        throw MacError::message("Desktop restore failed.");
        co_return;
    };
    runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
    ASSERT_TRUE(capture().lastStopFailure());

    ASSERT_TRUE(fieldsInRun);
    EXPECT_EQ(fieldsInRun->at("cleanupAXUnavailableCount"), 0);
    ASSERT_TRUE(capture().cleanupDiagnostic());
    EXPECT_FALSE(capture().cleanupDiagnostic()->contains("cleanupPhase"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].fields.contains("cleanupPhase"));
    const auto held = capture().numericFailureForTesting(std::make_exception_ptr(MacError::message("Held.")), 108);
    EXPECT_FALSE(held.contains("cleanupPhase"));
}

TEST_F(CaptureFailureReportTest, ACleanupFileIsWrittenOnlyUnderAPrivateRoot) {
    usePreviewBundle();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        bool written;
    };
    const auto elsewhere = home() / "elsewhere";
    const std::vector<Case> cases{
        {"private", [](const fs::path&) {}, true},
        {"mode 0755",
         [](const fs::path& root) {
             fs::create_directory(root);
             fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
         },
         false},
        {"a link",
         [&elsewhere](const fs::path& root) {
             fs::create_directories(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, root);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(failuresRoot());
        fs::create_directories(failuresRoot().parent_path());
        c.prepare(failuresRoot());
        const auto before = fs::exists(fs::symlink_status(failuresRoot())) ? modeOf(failuresRoot()) : 0;
        reports.clear();
        holdStop();
        EXPECT_EQ(fs::exists(failureFile("cleanup")), c.written);
        ASSERT_EQ(reports.size(), 1u) << "the report goes whatever the file";
        EXPECT_EQ(reports[0].type, "cleanup");
        if (c.written) continue;
        EXPECT_EQ(modeOf(failuresRoot()), before) << "left as it stood";
        EXPECT_TRUE(filesUnder(failuresRoot()).empty());
        EXPECT_TRUE(filesUnder(elsewhere).empty());
    }
}

TEST_F(CaptureFailureReportTest, ATeardownFailureLeavesItsEvidenceAndACleanupRecordLeavesOutTheStartGeometry) {
    capture().startEvidenceForTesting().recordMinimumSize({}, {0, 0, 1512, 982});
    capture().startEvidenceForTesting().recordEncodedSize(1280, 720);
    capture().cleanupEvidenceForTesting().recordCleanupPhase(2);
    const auto held =
        std::make_exception_ptr(NativeFullscreenTeardownFailure("release", platform::genericErrorDescription("JournalError", 4)));
    const auto record = capture().numericFailureForTesting(held, 103);
    EXPECT_EQ(evidenceRows(7060), std::vector<int64_t>{5});
    EXPECT_EQ(evidenceRows(7063), std::vector<int64_t>{3});
    EXPECT_EQ(evidenceRows(7072), std::vector<int64_t>{204});
    EXPECT_FALSE(record.contains("currentCGWidth"));
    EXPECT_EQ(record.at("encodedWidth"), 1280);
    EXPECT_EQ(record.at("cleanupPhase"), 2);

    const auto deadline = std::make_exception_ptr(NativeFullscreenTeardownFailure("normalize", "deadline passed; identity"));
    const auto start = capture().numericFailureForTesting(deadline, 85);
    EXPECT_EQ(evidenceRows(7060), (std::vector<int64_t>{5, 2}));
    EXPECT_EQ(evidenceRows(7063), (std::vector<int64_t>{3, 1}));
    EXPECT_EQ(evidenceRows(7072).size(), 1u) << "only an unclassified teardown gets a held-reason code";
    EXPECT_EQ(start.at("currentCGWidth"), 1512);
    EXPECT_FALSE(start.contains("cleanupPhase")) << "a start record carries no cleanup observation";
}

}  // namespace
}  // namespace vantoro::testing
