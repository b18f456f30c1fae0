#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "native/App/diagnostics/RemoteDiagnosticOutbox.h"
#include "tests/support/FileBytes.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using Outbox = RemoteDiagnosticOutbox;
using OutboxCase = Outbox::Failure::Case;

constexpr const char* kIdA = "00000000-0000-4000-8000-00000000000A";
constexpr const char* kIdB = "00000000-0000-4000-8000-00000000000B";
constexpr const char* kIdC = "00000000-0000-4000-8000-00000000000C";
constexpr const char* kIdD = "00000000-0000-4000-8000-00000000000D";

std::optional<OutboxCase> outboxRefusal(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Outbox::Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

RemoteDiagnosticIncident report(const std::string& id, const std::string& type, int64_t at,
                                RemoteDiagnosticIncident::Fields fields = {}) {
    return {id, type, at, "1.2.3", std::move(fields)};
}

std::vector<std::string> identifiers(const std::vector<RemoteDiagnosticIncident>& reports) {
    std::vector<std::string> ids;
    for (const auto& each : reports) ids.push_back(each.reportId);
    return ids;
}

void writeRaw(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

class RemoteDiagnosticOutboxTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        directory = home() / "reports";
        outbox = std::make_unique<Outbox>(directory);
    }

    fs::path directory;
    std::unique_ptr<Outbox> outbox;
};

TEST_F(RemoteDiagnosticOutboxTest, WritesAreCreatedOnceUnderTheNameRule) {
    const std::string name = Outbox::reportName(kIdA);
    struct Row {
        const char* label;
        std::string data;
        std::string name;
        std::optional<OutboxCase> expected;
    } rows[] = {
        {"lower-case identifier", "{}", "report-00000000-0000-4000-8000-00000000000a.json", OutboxCase::invalid},
        {"unknown prefix", "{}", std::string("note-") + kIdA + ".json", OutboxCase::invalid},
        {"empty data", "", name, OutboxCase::invalid},
        {"one byte too many", std::string(Outbox::fileLimit + 1, 'x'), name, OutboxCase::invalid},
        {"the largest file", std::string(Outbox::fileLimit, 'x'), name, std::nullopt},
        {"the same bytes again", std::string(Outbox::fileLimit, 'x'), name, std::nullopt},
        {"other bytes under the name", "{}", name, OutboxCase::conflict},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(outboxRefusal([&] { outbox->write(row.data, row.name); }), row.expected) << row.label;
    }
    struct stat status {};
    ASSERT_EQ(lstat((directory / name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(fileBytes(directory / name), std::string(Outbox::fileLimit, 'x'));
    EXPECT_EQ(outboxRefusal([&] { outbox->read("report-00000000-0000-4000-8000-00000000000a.json"); }), OutboxCase::unsafe);
}

TEST_F(RemoteDiagnosticOutboxTest, AnUntrustedDirectoryIsRefusedAtOpeningAndAtEveryWrite) {
    const fs::path shared = home() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(outboxRefusal([&] { Outbox{shared}; }), OutboxCase::unsafe);

    const fs::path link = home() / "link";
    fs::create_directory_symlink(directory, link);
    EXPECT_EQ(outboxRefusal([&] { Outbox{link}; }), OutboxCase::unsafe);

    // Opened while sound, then widened or replaced by a link: the next write refuses.
    fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(outboxRefusal([&] { outbox->write("{}", Outbox::reportName(kIdA)); }), OutboxCase::unsafe);
    fs::permissions(directory, fs::perms::owner_all);
    fs::rename(directory, home() / "moved");
    fs::create_directory_symlink(home() / "moved", directory);
    EXPECT_EQ(outboxRefusal([&] { outbox->write("{}", Outbox::reportName(kIdA)); }), OutboxCase::unsafe);
    EXPECT_FALSE(fs::exists(home() / "moved" / Outbox::reportName(kIdA)));
}

TEST_F(RemoteDiagnosticOutboxTest, PendingPutsSnapshotsAfterFailureReportsEachByTime) {
    outbox->enqueue(report(kIdA, "capture", 5, {{"stage", 0}}));
    outbox->enqueue(report(kIdB, "cleanup", 9));
    outbox->enqueue(report(kIdC, "capture", 7, {{"stage", 3}}));
    outbox->enqueue(report(kIdD, "unexpected-exit", 7));
    // Equal in class and time: the file names decide (C before D).
    EXPECT_EQ(identifiers(outbox->pending(20)), (std::vector<std::string>{kIdC, kIdD, kIdB, kIdA}));
    EXPECT_EQ(identifiers(outbox->pending(2)), (std::vector<std::string>{kIdC, kIdD}));
    EXPECT_EQ(outbox->heldRecords(), 0);
    EXPECT_EQ(outboxRefusal([&] { outbox->pending(0); }), OutboxCase::invalid);
    EXPECT_EQ(outboxRefusal([&] { outbox->pending(101); }), OutboxCase::invalid);
    EXPECT_EQ(outboxRefusal([&] { outbox->enqueue(report("not-an-id", "capture", 1)); }), OutboxCase::invalid);
}

TEST_F(RemoteDiagnosticOutboxTest, AnAcceptedReportIsNeverOfferedAgainAndKeepsBothFiles) {
    const auto first = report(kIdA, "capture", 5);
    outbox->enqueue(first);
    outbox->enqueue(first);  // storing the same report again is harmless
    outbox->accept(first, 1'000);
    EXPECT_TRUE(outbox->pending(20).empty());
    EXPECT_EQ(outbox->heldRecords(), 0);
    EXPECT_EQ(fileBytes(directory / Outbox::receiptName(kIdA)), R"({"acceptedAt":1000,"reportId":")" + std::string(kIdA) + "\"}");
    EXPECT_TRUE(fs::exists(directory / Outbox::reportName(kIdA)));
    EXPECT_EQ(outboxRefusal([&] { outbox->accept(first, 1'000); }), std::nullopt);
    EXPECT_EQ(outboxRefusal([&] { outbox->accept(first, 2'000); }), OutboxCase::conflict);
    EXPECT_EQ(outboxRefusal([&] { outbox->accept(first, -1); }), OutboxCase::invalid);
    // A report that was never stored, or differs from the stored one, is not accepted.
    auto changed = first;
    changed.at = 6;
    EXPECT_EQ(outboxRefusal([&] { outbox->accept(changed, 1'000); }), OutboxCase::invalid);
    EXPECT_THROW(outbox->accept(report(kIdB, "capture", 5), 1'000), Outbox::Failure);
}

// Unsound records are counted and left in place; files of other names are
// neither offered nor counted.
TEST_F(RemoteDiagnosticOutboxTest, UnsoundRecordsAreHeldAndLeftAlone) {
    const auto good = report(kIdA, "capture", 5);
    outbox->enqueue(good);
    // B: stored under C's name. C: its receipt names another report. D: its receipt is dated -1.
    writeRaw(directory / Outbox::reportName(kIdC), Outbox::encoded(report(kIdB, "capture", 1).body()));
    outbox->enqueue(report(kIdD, "capture", 2));
    writeRaw(directory / Outbox::receiptName(kIdD), Outbox::encoded(Outbox::Receipt{kIdD, -1}.json()));
    outbox->enqueue(report(kIdB, "capture", 3));
    writeRaw(directory / Outbox::receiptName(kIdB), Outbox::encoded(Outbox::Receipt{kIdA, 5}.json()));
    writeRaw(directory / "notes.txt", "local notes");
    EXPECT_EQ(identifiers(outbox->pending(20)), (std::vector<std::string>{kIdA}));
    EXPECT_EQ(outbox->heldRecords(), 3);

    // A second hard link makes the report untrusted: held, and never accepted.
    fs::create_hard_link(directory / Outbox::reportName(kIdA), home() / "second-link");
    EXPECT_TRUE(outbox->pending(20).empty());
    EXPECT_EQ(outbox->heldRecords(), 4);
    EXPECT_EQ(outboxRefusal([&] { outbox->accept(good, 1'000); }), OutboxCase::unsafe);
    EXPECT_TRUE(fs::exists(directory / Outbox::reportName(kIdC)));
}

// A report whose bytes are valid but not the canonical encoding could never
// be accepted, so it is held rather than offered, and the reports after it
// still reach the website.
TEST_F(RemoteDiagnosticOutboxTest, AReportNotInCanonicalFormIsHeldAndDoesNotBlockLaterOnes) {
    const auto spaced = report(kIdA, "capture", 1);
    const std::string bytes = spaced.body().dump(2);
    ASSERT_NE(bytes, Outbox::encoded(spaced.body()));
    writeRaw(directory / Outbox::reportName(kIdA), bytes);
    outbox->enqueue(report(kIdB, "capture", 2));
    EXPECT_EQ(identifiers(outbox->pending(20)), (std::vector<std::string>{kIdB}));
    EXPECT_EQ(outbox->heldRecords(), 1);
    EXPECT_EQ(outboxRefusal([&] { outbox->accept(spaced, 1'000); }), OutboxCase::invalid);
    EXPECT_EQ(fileBytes(directory / Outbox::reportName(kIdA)), bytes);
}

}  // namespace
}  // namespace vantoro::testing
