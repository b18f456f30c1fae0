#include <signal.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <QProcess>

#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/recovery/RecoveryFixtures.h"
#include "tests/support/BuildPaths.h"

namespace vantoro::testing {
namespace {

constexpr const char* kReview = "--review-and-restore-native-reverse";
constexpr const char* kReconcile = "--reconcile-local-recovery-child";
constexpr const char* kRetire = "--retire-local-recovery-child";
constexpr const char* kLocalRecoveryHeld = "HELD: local recovery stopped without replay; preserve all journals. ";

// The recovery modes run as the real program against the test's simulated Mac.
class LocalRecoveryModeTest : public HeldRunTest {
protected:
    static QStringList list(const std::vector<std::string>& arguments) {
        QStringList out;
        for (const auto& argument : arguments) out << QString::fromStdString(argument);
        return out;
    }
    ProgramRun review(const std::string& pin) { return runProgram(list({kReview, heldRun.string(), selected.string(), pin})); }
    ProgramRun settle(const char* option, const std::filesystem::path& child, const std::string& childPin) {
        const DurableJournal journal(child, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
        return runProgram(list({option, heldRun.string(), selected.string(), currentPin(), child.filename().string(),
                                journal.intents().front().id.string(), childPin}));
    }
    static nlohmann::json lineOf(const ProgramRun& run) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
        return nlohmann::json::parse(run.out, nullptr, false);
    }
    static void expectHeld(const ProgramRun& run, const std::string& error) {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, kLocalRecoveryHeld + error + "\n");
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    std::string window() const { return std::to_string(scenario.first); }
    std::string childPin(const std::filesystem::path& child) const { return digestOf(child / DurableJournal::kFileName); }
};

TEST_F(LocalRecoveryModeTest, RestoresAHeldRunOnceAndReportsItCompletedAfterwards) {
    const auto restored = lineOf(review(heldPin));
    EXPECT_EQ(restored["restored"], nlohmann::json::array({scenario.first}));
    EXPECT_EQ(restored["newRuns"].size(), 1u);
    EXPECT_EQ(restored["reviewedRun"], heldRun.string());
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d1});

    const auto again = review(currentPin());
    EXPECT_NE(again.out.find("\"skipped\":[" + window() + "]"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("\"skipReasons\":{\"" + window() + "\":\"completed-child\"}"), std::string::npos) << again.out;
    EXPECT_EQ(lineOf(again)["newRuns"], nlohmann::json::array());
    expectHeld(review(heldPin), "invalidProof");
    EXPECT_EQ(childRuns().size(), 1u);
}

TEST_F(LocalRecoveryModeTest, AChildKilledWhileArmedIsRetiredAndTheNextRunRestoresAfresh) {
    change([](sim::SimState& state) { state.latency["bridgedMovePerform"] = 30; });
    QProcess process;
    process.start(QString::fromStdString(testBundle() + "/Contents/MacOS/VantoroMac"),
                  list({kReview, heldRun.string(), selected.string(), heldPin}));
    ASSERT_TRUE(process.waitForStarted());
    // Killed inside the slow native move, after its arming record.
    std::filesystem::path child;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (child.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const auto& run : childRuns()) {
            const auto file = run / DurableJournal::kFileName;
            if (std::filesystem::exists(file) && readAll(file).find("\"armed\"") != std::string::npos) child = run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished();
    ASSERT_FALSE(child.empty()) << process.readAllStandardError().toStdString();
    change([](sim::SimState& state) { state.latency.erase("bridgedMovePerform"); });
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d2});

    expectHeld(review(currentPin()), "unresolved");
    const std::string pin = childPin(child);
    const auto retired = settle(kRetire, child, pin);
    const auto line = lineOf(retired);
    EXPECT_EQ(line["historicalOutcome"], "unknown");
    EXPECT_EQ(line["newMoveIssued"], false);
    EXPECT_EQ(settle(kRetire, child, pin).out, retired.out);

    const auto restored = lineOf(review(currentPin()));
    EXPECT_EQ(restored["restored"], nlohmann::json::array({scenario.first}));
    EXPECT_NE(restored["newRuns"][0], child.filename().string());
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d1});
}

TEST_F(LocalRecoveryModeTest, AMoveTheWindowServerLostIsReconciledOnceTheWindowIsBack) {
    fault("bridgedMovePerform", sim::FaultEffect::fail);
    expectHeld(review(heldPin), "unknown");
    const auto children = childRuns();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_NE(readAll(children.front() / DurableJournal::kFileName).find("\"returned\""), std::string::npos);

    placeInSim(scenario.first, scenario.d1);
    const auto first = lineOf(settle(kReconcile, children.front(), childPin(children.front())));
    EXPECT_EQ(first["readOnlyOS"], true);
    const auto completed = first["completedSHA256"].get<std::string>();
    const auto again = lineOf(settle(kReconcile, children.front(), completed));
    EXPECT_EQ(again["readOnlyOS"], true);
    EXPECT_EQ(again["completedSHA256"], completed);
}

TEST_F(LocalRecoveryModeTest, AMoveRefusedBeforeItWasJournaledLeavesAChildTheNextRunReleases) {
    // The target Space's tag makes the move refuse before its child journals anything.
    change([&](sim::SimState& state) { state.setSpaceCompatID(scenario.d1, 7); });
    expectHeld(review(heldPin), "cancelled");
    const auto children = childRuns();
    ASSERT_EQ(children.size(), 1u);

    change([&](sim::SimState& state) { state.setSpaceCompatID(scenario.d1, 0); });
    const auto restored = lineOf(review(currentPin()));
    EXPECT_EQ(restored["restored"], nlohmann::json::array({scenario.first}));
    ASSERT_EQ(restored["newRuns"].size(), 1u);
    EXPECT_NE(restored["newRuns"][0], children.front().filename().string());
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d1});
}

TEST_F(LocalRecoveryModeTest, AKeyPressedDuringTheRunStopsItWithoutAMove) {
    const auto before = readAll(held / DurableJournal::kFileName);
    // The key lands while the review's observation is read.
    fault("windowList", sim::FaultEffect::mutate,
          nlohmann::json::array({{{"command", "postInputEvent"}, {"type", 10}, {"pid", scenario.editor}}}));
    expectHeld(review(heldPin), "cancelled");
    EXPECT_EQ(readAll(held / DurableJournal::kFileName), before);
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d2});
    EXPECT_TRUE(childRuns().empty());
}

TEST_F(LocalRecoveryModeTest, ArgumentsTheRunnerRefuses) {
    const std::string run = heldRun.string(), chosen = selected.string();
    // A child argument that is no UUID passes the entry and is refused by the runner.
    expectHeld(runProgram(list({kReconcile, run, chosen, heldPin, run, "not-a-uuid", heldPin})), "invalidProof");
    // A pin of the wrong shape is the recovery's own refusal.
    expectHeld(review(std::string(64, 'F')), "invalidProof");
    const auto misplaced = runProgram(list({"x", kRetire, run, chosen, heldPin, run, chosen}));
    EXPECT_EQ(misplaced.exitCode, 2);
    EXPECT_NE(misplaced.err.find("Expected exact original run"), std::string::npos);
    fault("addGlobalMonitorForEvents", sim::FaultEffect::fail);
    const auto unwatched = review(heldPin);
    EXPECT_EQ(unwatched.exitCode, 2);
    EXPECT_EQ(unwatched.err, "Local interaction monitoring is unavailable.\n");
}

}  // namespace
}  // namespace vantoro::testing
