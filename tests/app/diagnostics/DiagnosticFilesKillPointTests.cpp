#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "native/App/diagnostics/DiagnosticFailureFile.h"
#include "native/App/diagnostics/RemoteDiagnosticLifecycle.h"
#include "native/App/diagnostics/RemoteDiagnosticOutbox.h"
#include "tests/spaces/KillPointRows.h"
#include "tests/support/FileBytes.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using Outbox = RemoteDiagnosticOutbox;
using Lifecycle = RemoteDiagnosticLifecycle;

constexpr const char* kReportId = "30000000-0000-4000-8000-000000000001";
constexpr const char* kRunId = "30000000-0000-4000-8000-000000000002";

const RemoteDiagnosticIncident kReport{kReportId, "capture", 7, "1.2.3", {{"stage", 9}, {"code", 4}}};
const Lifecycle::Marker kMarker{kRunId, 77, 1'700'000'000'000'000, 1'000, "0.1.119"};
constexpr const char* kFailureName = "failure-77-3-primary.json";

bool noRunGone(int32_t, uint64_t) { return false; }

// The outbox's files and the lifecycle files, each killed at every call of
// its write: whole or absent, and every scan counts what it counted before
// or after the write.
class DiagnosticFilesKillPointTest : public VantoroTest {
protected:
    fs::path reports() const { return home() / "device" / "reports"; }
    fs::path lifecycle() const { return home() / "device" / "lifecycle"; }

    void freshDevice() const {
        fs::remove_all(home() / "device");
        fs::create_directory(home() / "device");
        fs::permissions(home() / "device", fs::perms::owner_all);
        Outbox{reports()};
        Lifecycle{lifecycle()};
    }
    // The reports a drain would offer and the records its scan holds.
    std::string drainScan() const {
        Outbox outbox(reports());
        std::string seen = "offered:";
        for (const auto& report : outbox.pending(Outbox::batchLimit)) seen += " " + report.reportId;
        return seen + " held: " + std::to_string(outbox.heldRecords());
    }
    // The file's bytes as the outbox reads them, or "absent".
    static std::string stored(const Outbox& files, const std::string& name) {
        const auto listed = files.names();
        return std::find(listed.begin(), listed.end(), name) == listed.end() ? "absent" : files.read(name);
    }
    fs::path failureRoot() const { return home() / "device" / DiagnosticFailureFile::rootName; }
    fs::path failureDirectory() const {
        return DiagnosticFailureFile::generationDirectory(failureRoot(), *platform::Uuid::parse(kRunId), 3);
    }
    // The numeric failure file's bytes as a reader of the primary file reads them, or "absent".
    std::string failureFile() const {
        const auto file = failureDirectory() / kFailureName;
        return fs::exists(file) ? fileBytes(file) : "absent";
    }
    // The lifecycle file's bytes and the scan of the markers.
    std::string lifecycleScan(const std::string& name) const {
        Lifecycle files(lifecycle());
        files.reportUnclean(Outbox(reports()), noRunGone);
        return stored(files.files(), name) + " held: " + std::to_string(files.heldRecords());
    }
};

TEST_F(DiagnosticFilesKillPointTest, AStoredReportIsAbsentOrWhole) {
    killAtEveryCall({
        "report file",
        [&] { freshDevice(); },
        [&] { Outbox(reports()).enqueue(kReport); },
        [&] { return reports(); },
        [&] { return stored(Outbox(reports()), Outbox::reportName(kReportId)) + " " + drainScan(); },
        {},
    });
}

TEST_F(DiagnosticFilesKillPointTest, AnAcceptanceIsAbsentOrWhole) {
    killAtEveryCall({
        "acceptance receipt",
        [&] {
            freshDevice();
            Outbox(reports()).enqueue(kReport);
        },
        [&] { Outbox(reports()).accept(kReport, 5'000); },
        [&] { return reports(); },
        [&] { return stored(Outbox(reports()), Outbox::receiptName(kReportId)) + " " + drainScan(); },
        {},
    });
}

TEST_F(DiagnosticFilesKillPointTest, AStartedMarkerIsAbsentOrWhole) {
    killAtEveryCall({
        "started marker",
        [&] { freshDevice(); },
        [&] { Lifecycle(lifecycle()).begin(kMarker); },
        [&] { return lifecycle(); },
        [&] { return lifecycleScan(Lifecycle::startedName(kRunId)); },
        {},
    });
}

TEST_F(DiagnosticFilesKillPointTest, AnEndedRecordIsAbsentOrWhole) {
    killAtEveryCall({
        "ended record",
        [&] {
            freshDevice();
            Lifecycle(lifecycle()).begin(kMarker);
        },
        [&] { Lifecycle(lifecycle()).finish(kMarker); },
        [&] { return lifecycle(); },
        [&] { return lifecycleScan(Lifecycle::endedName(kRunId)); },
        {},
    });
}

TEST_F(DiagnosticFilesKillPointTest, ANumericFailureFileIsAbsentOrWhole) {
    const std::string record = R"({"format":1})";
    killAtEveryCall({
        "numeric failure file",
        [&] {
            freshDevice();
            fs::create_directory(failureRoot());
            fs::permissions(failureRoot(), fs::perms::owner_all);
            failureDirectory();
        },
        [&] { DiagnosticFailureFile::publish(record, failureDirectory(), kFailureName); },
        [&] { return failureDirectory(); },
        [&] { return failureFile(); },
        {},
    });
}

}  // namespace
}  // namespace vantoro::testing
