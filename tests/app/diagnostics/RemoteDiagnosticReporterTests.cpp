#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "native/App/diagnostics/RemoteDiagnosticReporter.h"
#include "platform/encoding/Uuid.h"
#include "platform/process/ProcessTable.h"
#include "platform/tasks/TaskCompletion.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using Reporter = RemoteDiagnosticReporter;
using Lifecycle = RemoteDiagnosticLifecycle;

RemoteDiagnosticIncident failureReport(int64_t at) {
    return {platform::Uuid::random().string(), "capture", at, "0.1.119", {{"stage", 9}}};
}

bool neverGone(int32_t, uint64_t) { return false; }

class RemoteDiagnosticReporterTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        base = home() / Reporter::baseDirectoryName;
        fs::create_directory(base);
        fs::permissions(base, fs::perms::owner_all);
        reporter = Reporter::make(base, "mac_device", true);
    }

    void begin(Reporter& target) {
        const int32_t pid = getpid();
        runTask(target.beginLifecycle(pid, platform::ProcessTable::current().birth(pid), "0.1.119", 1'000, neverGone));
    }
    size_t files(const std::string& prefix) const {
        size_t count = 0;
        const fs::path lifecycle = base / Reporter::deviceDirectoryName("mac_device") / "lifecycle";
        for (const auto& entry : fs::directory_iterator(lifecycle))
            count += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    // Drains once, accepting every report unless `answer` says otherwise; returns the ids posted.
    std::vector<std::string> drain(std::function<bool(size_t)> answer = [](size_t) { return true; }) {
        auto posted = std::make_shared<std::vector<std::string>>();
        Reporter::Send send = [posted, answer](RemoteDiagnosticIncident report) -> QCoro::Task<bool> {
            posted->push_back(report.reportId);
            co_return answer(posted->size());
        };
        runTask(reporter->flush(send, [] { return int64_t{5'000}; }));
        return *posted;
    }

    fs::path base;
    std::shared_ptr<Reporter> reporter;
};

TEST_F(RemoteDiagnosticReporterTest, EachDeviceHasItsOwnDirectory) {
    EXPECT_THROW(Reporter::make(base, "", true), RemoteDiagnosticOutbox::Failure);
    EXPECT_THROW(Reporter::make(base, std::string(257, 'd'), true), RemoteDiagnosticOutbox::Failure);
    const auto longest = Reporter::make(base, std::string(256, 'd'), true);
    EXPECT_EQ(Reporter::deviceDirectoryName("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(longest->outbox().directory(), base / Reporter::deviceDirectoryName(std::string(256, 'd')) / "reports");

    const auto other = Reporter::make(base, "mac_other", true);
    runTask(other->enqueue(failureReport(1)));
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(reporter->outbox().names().size(), 0u);
    EXPECT_EQ(other->outbox().names().size(), 1u);
}

TEST_F(RemoteDiagnosticReporterTest, TheSwitchClosesTheRunAndStaleChangesAreIgnored) {
    begin(*reporter);
    begin(*reporter);
    EXPECT_EQ(files("started-"), 1u);
    runTask(reporter->setEnabled(false, 3));
    EXPECT_EQ(files("ended-"), 1u);
    runTask(reporter->setEnabled(true, 2));
    // Still off: nothing is stored, begun or drained.
    runTask(reporter->enqueue(failureReport(1)));
    begin(*reporter);
    EXPECT_TRUE(reporter->outbox().names().empty());
    EXPECT_EQ(files("started-"), 1u);

    runTask(reporter->setEnabled(true, std::nullopt));
    begin(*reporter);
    EXPECT_EQ(files("started-"), 2u);
    EXPECT_EQ(files("reported-"), 0u);
    runTask(reporter->finishLifecycle());
    EXPECT_EQ(files("ended-"), 2u);
}

// A report an earlier build left empty or cut under a lost run's name is held
// for review: the scan goes on past it, the new run's marker is begun and the
// lost run after it is still reported.
TEST_F(RemoteDiagnosticReporterTest, AnUnsoundReportOfALostRunIsHeldAndTheScanGoesOn) {
    constexpr const char* kHeld = "20000000-0000-4000-8000-000000000001";
    constexpr const char* kLater = "20000000-0000-4000-8000-000000000002";
    const RemoteDiagnosticIncident heldReport{kHeld, "unexpected-exit", 1'000, "0.1.119", {}};
    const std::string whole = RemoteDiagnosticOutbox::encoded(heldReport.body());
    const std::string unsound[] = {"", whole.substr(0, whole.size() / 2)};
    for (size_t row = 0; row < std::size(unsound); ++row) {
        SCOPED_TRACE(unsound[row].empty() ? "empty" : "cut");
        const std::string device = "mac_device_" + std::to_string(row);
        const auto made = Reporter::make(base, device, true);
        const fs::path directory = base / Reporter::deviceDirectoryName(device);
        const Lifecycle earlier(directory / "lifecycle");
        for (const char* id : {kHeld, kLater}) earlier.begin({id, 77, 1'700'000'000'000'000, 1'000, "0.1.119"});
        const fs::path report = directory / "reports" / RemoteDiagnosticOutbox::reportName(kHeld);
        std::ofstream(report, std::ios::binary) << unsound[row];
        fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write);

        const auto lostIs77 = [](int32_t pid, uint64_t) { return pid == 77; };
        runTask(made->beginLifecycle(getpid(), platform::ProcessTable::current().birth(getpid()), "0.1.119", 2'000, lostIs77));

        EXPECT_EQ(made->lifecycle().heldRecords(), 1);
        EXPECT_FALSE(fs::exists(directory / "lifecycle" / Lifecycle::reportedName(kHeld)));
        EXPECT_TRUE(fs::exists(directory / "lifecycle" / Lifecycle::reportedName(kLater)));
        EXPECT_EQ(fileBytes(report), unsound[row]) << "the held report is left as it is";
        size_t started = 0;
        for (const auto& name : made->lifecycle().files().names()) started += name.rfind("started-", 0) == 0 ? 1 : 0;
        EXPECT_EQ(started, 3u) << "this run's marker was begun";
        RemoteDiagnosticOutbox reports(directory / "reports");
        const auto waiting = reports.pending(20);
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(waiting[0].reportId, kLater);
    }
}

TEST_F(RemoteDiagnosticReporterTest, ADrainPostsTwentyAtMostAndStopsAtTheFirstDeclined) {
    for (int64_t at = 1; at <= 25; ++at) runTask(reporter->enqueue(failureReport(at)));
    EXPECT_EQ(drain().size(), 20u);
    EXPECT_EQ(drain().size(), 5u);
    EXPECT_TRUE(drain().empty());

    for (int64_t at = 30; at < 34; ++at) runTask(reporter->enqueue(failureReport(at)));
    const auto offered = drain([](size_t count) { return count != 3; });
    ASSERT_EQ(offered.size(), 3u);
    // The declined report and the rest wait, in the same order.
    const auto again = drain();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], offered[2]);
}

TEST_F(RemoteDiagnosticReporterTest, ADrainStartedDuringAnotherReturnsAtOnce) {
    runTask(reporter->enqueue(failureReport(1)));
    platform::TaskCompletion release;
    int posts = 0;
    Reporter::Send held = [&](RemoteDiagnosticIncident) -> QCoro::Task<bool> {
        ++posts;
        auto released = release.wait();
        co_await released;
        co_return true;
    };
    bool firstDone = false;
    auto first = [&]() -> QCoro::Task<void> {
        auto flushing = reporter->flush(held, [] { return int64_t{1}; });
        co_await flushing;
        firstDone = true;
    };
    auto running = first();
    ASSERT_TRUE(waitUntil([&] { return posts == 1; }));
    EXPECT_TRUE(drain().empty());
    release.complete();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(posts, 1);
}

}  // namespace
}  // namespace vantoro::testing
