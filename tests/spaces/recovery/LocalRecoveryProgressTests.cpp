#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryProgress.h"
#include "platform/encoding/JsonFields.h"
#include "tests/spaces/KillPointRows.h"
#include "tests/spaces/recovery/RecoveryFixtures.h"
#include "tests/support/BuildPaths.h"

extern char** environ;

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;
using Stage = MoveDispatchTelemetry::Stage;

const BridgeMoveResult kCleanReturnNoErrors{{"attempted", 1}, {"clean", 1}, {"tagError", 0},
                                            {"moveError", 0}, {"token", 3}, {"bridgeVersion", 2}};

class LocalRecoveryProgressTest : public ReviewedRunTest {
protected:
    std::unique_ptr<LocalRecoveryProgress> open(JournalOpening opening = JournalOpening::createIfMissing,
                                                LocalRecoveryProgress::Checkpoint checkpoint = {}) {
        return std::make_unique<LocalRecoveryProgress>(run(), selected, reviewPin, review, opening, std::nullopt,
                                                       std::move(checkpoint));
    }
    std::filesystem::path ledgerFile() const { return run() / LocalRecoveryProgress::kFileName; }

    // A child that moved the window back and was reconciled and relinquished:
    // completed, with its journal hash.
    std::pair<RecoveryChild, std::string> completedChild() {
        RecoveryChild made = child({Stage::notEntered, Stage::armed});
        placeInSim(scenario.first, scenario.d1);
        DurableJournal journal(made.directory, JournalOpening::existingOnly, RunRetirementReceipts::check());
        journal.recordMoveDispatch(made.intent, Stage::returned, kCleanReturnNoErrors);
        journal.reconcile(made.intent, snapshot(), kAuthority);
        journal.relinquishMove(made.intent);
        return {made, digestOf(made.directory / DurableJournal::kFileName)};
    }

    // The recovery's names in the reviewed run directory.
    std::vector<std::string> recoveryNames() const {
        std::vector<std::string> names;
        for (const auto& name : entries()) {
            if (name.find("recovery-progress") != std::string::npos) names.push_back(name);
        }
        return names;
    }
};

TEST_F(LocalRecoveryProgressTest, AChildRetiredAndReplacedEndsCompletedAndProvesReady) {
    auto progress = open();
    EXPECT_EQ(platform::JsonFields::parse(readAll(ledgerFile())),
              platform::JsonFields::parse(R"({"format":1,"selected":")" + selected.string() + R"(","reviewedSourceSHA256":")" +
                                          reviewPin + R"(","entries":[]})"));

    const RecoveryChild first = child({Stage::notEntered, Stage::armed});
    progress->pending(move, first.run, first.pin);
    EXPECT_EQ(journalErrorOf([&] { progress->requireReady(root()); }), Case::unresolved) << "a pending entry";
    const std::string retiredSHA = retire(first);
    progress->retirePending(move, first.run, first.intent, first.pin, retiredSHA, root());
    EXPECT_TRUE(progress->alreadyRetired(move, first.run));
    EXPECT_FALSE(progress->disposition(move).has_value());

    const std::string written = readAll(ledgerFile());
    progress->retirePending(move, first.run, first.intent, first.pin, retiredSHA, root());
    EXPECT_EQ(readAll(ledgerFile()), written) << "a repeat proves again and writes nothing";
    EXPECT_EQ(journalErrorOf([&] { progress->retirePending(move, first.run, first.intent, first.pin, first.pin, root()); }),
              Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { progress->pending(move, first.run, first.pin); }), Case::invalidProof) << "already retired";

    const auto [second, completedSHA] = completedChild();
    progress->pending(move, second.run, second.pin);
    progress->complete(move, second.run, second.intent, second.pin, completedSHA);
    EXPECT_EQ(journalErrorOf([&, &second = second] { progress->pending(move, second.run, second.pin); }), Case::unresolved)
        << "completed";
    progress.reset();

    const auto reopened = open(JournalOpening::existingOnly);
    ASSERT_EQ(reopened->ledger().entries.size(), 1u);
    const auto& entry = reopened->ledger().entries.front();
    EXPECT_EQ(entry.childRun, second.run);
    EXPECT_EQ(entry.childIntent, second.intent);
    EXPECT_EQ(entry.pendingSHA256, second.pin);
    EXPECT_EQ(entry.completedSHA256, completedSHA);
    EXPECT_EQ(entry.disposition, "completed-child");
    EXPECT_EQ(entry.retired(),
              (std::vector<LocalRecoveryRetiredChild>{{first.run, first.intent, first.pin, first.pin, retiredSHA}}))
        << "the retired child keeps the first pending pin";
    EXPECT_NO_THROW(reopened->requireReady(root()));
}

TEST_F(LocalRecoveryProgressTest, OnlyAChildWhoseJournalRecordsNothingIsReleased) {
    auto progress = open();
    const RecoveryChild armed = child({Stage::notEntered, Stage::armed});
    progress->pending(move, armed.run, armed.pin);
    const std::string pendingOnArmed = readAll(ledgerFile());
    progress->releaseUndispatched(root());
    EXPECT_EQ(readAll(ledgerFile()), pendingOnArmed) << "a child with an intent stays pending";
    EXPECT_NO_THROW(progress->requirePending(move, armed.run));
    progress.reset();

    const std::string nil = platform::Uuid{}.string();
    const auto retiredJson = [&](const std::string& run, const std::string& pin) {
        return R"({"childRun":")" + run + R"(","childIntent":")" + nil + R"(","pendingSourceSHA256":")" + pin +
               R"(","unknownSourceSHA256":")" + pin + R"(","retiredSHA256":")" + pin + R"("})";
    };
    const auto storeEntry = [&](const std::string& fields) {
        writeFile(ledgerFile(), R"({"format":1,"selected":")" + selected.string() + R"(","reviewedSourceSHA256":")" + reviewPin +
                                    R"(","entries":[{"move":)" + platform::JsonWriter::write(move.toJson()) + fields + "}]}");
    };
    // A stored release of a child whose journal holds an intent never proves, even with its exact hash.
    storeEntry(R"(,"retiredChildren":[)" + retiredJson(armed.run.string(), armed.pin) + "]");
    EXPECT_EQ(journalErrorOf([&] { open()->requireReady(root()); }), Case::invalidProof);

    // Eight retired children leave no room for the release of a ninth.
    const auto emptyChild = platform::Uuid::random();
    DurableJournal(freshRun(emptyChild.string()), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    std::string retired;
    for (int i = 0; i < 8; ++i) retired += (i ? "," : "") + retiredJson(platform::Uuid::random().string(), armed.pin);
    storeEntry(R"(,"childRun":")" + emptyChild.string() + R"(","pendingSHA256":")" + armed.pin + R"(","retiredChildren":[)" +
               retired + "]");
    const std::string full = readAll(ledgerFile());
    EXPECT_EQ(journalErrorOf([&] { open()->releaseUndispatched(root()); }), Case::invalidProof);
    EXPECT_EQ(readAll(ledgerFile()), full);
}

TEST_F(LocalRecoveryProgressTest, AChangedFileIsReportedNeverRepaired) {
    auto progress = open();
    const RecoveryChild first = child({Stage::notEntered, Stage::armed});
    progress->pending(move, first.run, first.pin);
    std::string bytes = readAll(ledgerFile());
    bytes += ' ';  // still the same JSON document, other bytes
    writeFile(ledgerFile(), bytes);

    EXPECT_EQ(journalErrorOf([&] { progress->complete(move, first.run, first.intent, first.pin, first.pin); }), Case::corrupt);
    EXPECT_EQ(journalErrorOf([&] { progress->requirePending(move, first.run); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { progress->requireReady(root()); }), Case::corrupt);
    EXPECT_EQ(readAll(ledgerFile()), bytes) << "nothing was written over it";
}

TEST_F(LocalRecoveryProgressTest, AnotherProcessHoldingTheLedgerRefusesItUntilItDies) {
    auto progress = open();
    progress->recordSkip(move, "already-original");
    const std::string committed = readAll(ledgerFile());
    progress.reset();

    const std::string program = testBinaryDir() + "/tests/doubles/recovery-progress-child";
    const std::string directory = run().string(), id = selected.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(directory.c_str()),
                            const_cast<char*>(id.c_str()), const_cast<char*>(reviewPin.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the child ended (status " << status << ") before holding the ledger";

    EXPECT_EQ(journalErrorOf([&] { open(); }), Case::unresolved) << "held by the stopped child";
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    const auto reopened = open(JournalOpening::existingOnly);
    EXPECT_EQ(readAll(ledgerFile()), committed);
    EXPECT_EQ(reopened->disposition(move), "already-original");
    EXPECT_EQ(journalErrorOf([&] { open(); }), Case::unresolved) << "a second object in this process waits for nobody";
}

TEST_F(LocalRecoveryProgressTest, AFailedRenamePoisonsTheObjectAndLeavesNoTemporaryFile) {
    bool failRename = false;
    auto progress = open(JournalOpening::createIfMissing, [&](const std::string& step) {
        if (failRename && step == "rename") throw JournalError(Case::durability, "injected rename failure");
    });
    const std::string committed = readAll(ledgerFile());
    const RecoveryChild first = child({Stage::notEntered});
    failRename = true;
    EXPECT_EQ(journalErrorOf([&] { progress->pending(move, first.run, first.pin); }), Case::durability);
    failRename = false;
    EXPECT_EQ(journalErrorOf([&] { progress->complete(move, first.run, first.intent, first.pin, first.pin); }), Case::durability);
    EXPECT_EQ(journalErrorOf([&] { progress->requirePending(move, first.run); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { progress->requireReady(root()); }), Case::corrupt);
    EXPECT_EQ(readAll(ledgerFile()), committed);
    EXPECT_EQ(recoveryNames(), (std::vector<std::string>{".recovery-progress-lock", "local-recovery-progress.json"}));
}

// Killed at every call of a write, the reviewed run keeps the old or the new
// ledger whole and no other name, so the ledger and the run's journal open,
// the move is pending exactly when the new ledger is there, and the
// recovery's next write goes on from what it finds.
TEST_F(LocalRecoveryProgressTest, AKilledWriteLeavesTheOldOrTheNewLedgerWhole) {
    const RecoveryChild first = child({Stage::notEntered, Stage::armed});
    std::unique_ptr<LocalRecoveryProgress> progress;
    const auto pendingOnFirst = [&](const LocalRecoveryProgress& ledger) {
        try {
            ledger.requirePending(move, first.run);
            return true;
        } catch (const JournalError&) {
            return false;
        }
    };
    // An open ledger holds its lock for its whole life: each reader and the
    // next write drop the object the write was made with first.
    const auto reopen = [&] {
        progress.reset();
        return open(JournalOpening::existingOnly);
    };
    killAtEveryCall({
        "local-recovery-progress.json: a child registered",
        [&] {
            progress.reset();
            std::filesystem::remove(ledgerFile());
            progress = open();
        },
        [&] { progress->pending(move, first.run, first.pin); },
        [&] { return run(); },
        [&] {
            const auto reopened = reopen();
            const DurableJournal reviewed(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly());
            return readAll(ledgerFile()) + " pending:" + (pendingOnFirst(*reopened) ? "yes" : "no");
        },
        [&] {
            const auto again = reopen();
            if (pendingOnFirst(*again)) {
                again->complete(move, first.run, first.intent, first.pin, first.pin);
            } else {
                again->pending(move, first.run, first.pin);
            }
        },
    });
}

TEST_F(LocalRecoveryProgressTest, OpeningRefusals) {
    ::chmod(run().c_str(), 0720);
    EXPECT_EQ(journalErrorOf([&] { open(); }), Case::unsafeStorage) << "group-writable run directory";
    ::chmod(run().c_str(), 0700);
    EXPECT_TRUE(recoveryNames().empty()) << "refused before the lock file was created";
    EXPECT_EQ(journalErrorOf([&] { open(JournalOpening::existingOnly); }), Case::unresolved) << "no file yet";
    EXPECT_FALSE(std::filesystem::exists(ledgerFile()));
    std::string upper = reviewPin;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(journalErrorOf([&] { LocalRecoveryProgress(run(), selected, upper, review, JournalOpening::createIfMissing); }),
              Case::unsafeStorage);
    EXPECT_EQ(journalErrorOf([&] {
                  LocalRecoveryProgress(run(), platform::Uuid::random(), reviewPin, review, JournalOpening::createIfMissing);
              }),
              Case::unsafeStorage)
        << "a review of another intent";

    open().reset();
    const std::string other = R"({"format":1,"selected":")" + selected.string() + R"(","reviewedSourceSHA256":")" +
                              std::string(64, 'a') + R"(","entries":[],"later":true})";
    writeFile(ledgerFile(), other);
    EXPECT_EQ(journalErrorOf([&] { open(); }), Case::invalidProof) << "another pin";
    writeFile(ledgerFile(), std::string(100'001, ' '));
    EXPECT_EQ(journalErrorOf([&] { open(); }), Case::unsafeStorage) << "over 100,000 bytes";
}

TEST_F(LocalRecoveryProgressTest, StoredEntriesThatBreakTheRulesAreRefused) {
    const std::string pin(64, 'b');
    const std::string moveJson = platform::JsonWriter::write(move.toJson());
    const std::string retiredJson = R"({"childRun":"0F0E2D4C-1B3A-4958-8766-5443A2B1C0D9","childIntent":")" + selected.string() +
                                    R"(","pendingSourceSHA256":")" + pin + R"(","unknownSourceSHA256":")" + pin +
                                    R"(","retiredSHA256":")" + pin + R"("})";
    struct Stored {
        const char* what;
        std::string entries;
        Case expected;
    };
    const Stored cases[] = {
        {"another move",
         R"([{"move":{"window":{"id":1,"pid":2,"processEpoch":3},"from":1,"to":2},"disposition":"identity-absent"}])",
         Case::invalidProof},
        {"two entries for one window",
         "[{\"move\":" + moveJson + ",\"disposition\":\"identity-absent\"},{\"move\":" + moveJson +
             ",\"disposition\":\"identity-absent\"}]",
         Case::corrupt},
        {"a review's own reason", "[{\"move\":" + moveJson + ",\"disposition\":\"membership-changed\"}]", Case::invalidProof},
        {"nothing at all", "[{\"move\":" + moveJson + "}]", Case::invalidProof},
        {"completed without its hash",
         "[{\"move\":" + moveJson + ",\"childRun\":\"" + selected.string() + "\",\"childIntent\":\"" + selected.string() +
             "\",\"pendingSHA256\":\"" + pin + "\",\"disposition\":\"completed-child\"}]",
         Case::invalidProof},
        {"an upper-case pending pin",
         "[{\"move\":" + moveJson + ",\"childRun\":\"" + selected.string() + "\",\"pendingSHA256\":\"" + std::string(64, 'B') +
             "\"}]",
         Case::invalidProof},
        {"the same child retired twice",
         "[{\"move\":" + moveJson + ",\"retiredChildren\":[" + retiredJson + "," + retiredJson + "]}]", Case::invalidProof},
    };
    for (const auto& c : cases) {
        writeFile(ledgerFile(), R"({"format":1,"selected":")" + selected.string() + R"(","reviewedSourceSHA256":")" + reviewPin +
                                    R"(","entries":)" + c.entries + "}");
        EXPECT_EQ(journalErrorOf([&] { open(); }), c.expected) << c.what;
    }
    writeFile(ledgerFile(), R"({"format":1,"selected":")" + selected.string() + R"(","reviewedSourceSHA256":")" + reviewPin +
                                R"(","entries":[{"move":)" + moveJson + R"(,"retiredChildren":[)" + retiredJson +
                                R"(],"note":1}],"note":2})");
    const auto progress = open();
    EXPECT_EQ(progress->ledger().entries.front().retired().size(), 1u) << "unknown keys are ignored";
    EXPECT_EQ(journalErrorOf([&] { progress->requireReady(root()); }), Case::unsafeStorage)
        << "the journal's own refusal of a retired child whose run does not exist";
}

TEST_F(LocalRecoveryProgressTest, MutationsOnlyFromTheStatesThatAllowThem) {
    auto progress = open();
    const RecoveryChild first = child({Stage::notEntered, Stage::armed});
    const std::string before = readAll(ledgerFile());
    EXPECT_EQ(journalErrorOf([&] { progress->recordSkip(move, "membership-changed"); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { progress->pending(move, first.run, std::string(64, 'A')); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { progress->complete(move, first.run, first.intent, first.pin, "x"); }), Case::invalidProof);
    FreshLocalRestoreMove other = move;
    other.window = scenario.editorWindow(scenario.second);
    EXPECT_EQ(journalErrorOf([&] { open(); }), Case::unresolved) << "the lock is held by `progress`";
    EXPECT_EQ(readAll(ledgerFile()), before);

    progress->pending(move, first.run, first.pin);
    EXPECT_EQ(journalErrorOf([&] { progress->pending(move, first.run, first.pin); }), Case::unresolved) << "pending";
    EXPECT_EQ(journalErrorOf([&] { progress->recordSkip(move, "identity-absent"); }), Case::unresolved) << "pending";
    EXPECT_EQ(journalErrorOf([&] { progress->complete(move, platform::Uuid::random(), first.intent, first.pin, first.pin); }),
              Case::invalidProof)
        << "another child run";
    EXPECT_EQ(journalErrorOf([&] { progress->requirePending(move, platform::Uuid::random()); }), Case::unresolved);
    EXPECT_NO_THROW(progress->requirePending(move, first.run));
    EXPECT_EQ(journalErrorOf([&] { progress->retirePending(move, first.run, first.intent, first.pin, first.pin, root()); }),
              Case::invalidProof)
        << "a child that was never retired";
    progress.reset();

    // A move of no review entry is refused at the write, and nothing is written.
    auto again = open();
    const std::string committed = readAll(ledgerFile());
    EXPECT_EQ(journalErrorOf([&] { again->recordSkip(other, "identity-absent"); }), Case::invalidProof);
    EXPECT_EQ(readAll(ledgerFile()), committed);
}

}  // namespace
