#include <signal.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/calibration/StickyQualificationCache.h"
#include "platform/process/ProcessTable.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using nlohmann::json;

constexpr const char* kCleanupRequired =
    "Vantoro could not finish its local desktop check. Quit and reopen Vantoro before reconnecting.";

constexpr const char* kMarker = "com.example.collection-change";

QString vantoroMac() { return QString::fromStdString(testBundle() + "/Contents/MacOS/VantoroMac"); }

class CalibrationProbeTest : public VantoroTest {
protected:
    // The windows of real processes as stored, before any reader drops those
    // of ended processes: what the calibration itself left behind.
    std::vector<json> storedProcessWindows() const {
        std::vector<json> found;
        const json state = json::parse(fileBytes(simulatedMac().stateFile()));
        for (const auto& window : state.at("windows")) {
            if (window.at("ownerPid").get<int64_t>() <= platform::kLargestLinuxPid) found.push_back(window);
        }
        return found;
    }

    // Makes the child's first "can join all Spaces" change take long enough
    // to be killed in it; a marker app shows when the child is inside it.
    void slowCollectionChange() const {
        simulatedMac().transact([](sim::SimState& state) {
            state.latency["ownWindowCollection"] = 30;
            state.addFault(sim::FaultRule{
                .operation = "ownWindowCollection",
                .effect = sim::FaultEffect::mutate,
                .value = json::array({{{"command", "addApp"}, {"bundleIdentifier", kMarker}, {"name", "Marker"}}})});
        });
    }

    // Waits until the calibration child is inside that change and kills it.
    void killChildInItsCollectionChange() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto state = simulatedMac().read();
            const bool inside = std::any_of(state.apps.begin(), state.apps.end(),
                                            [](const sim::RunningApp& app) { return app.bundleIdentifier == kMarker; });
            const auto windows = storedProcessWindows();
            if (inside && !windows.empty()) {
                ASSERT_EQ(::kill(windows.front().at("ownerPid").get<pid_t>(), SIGKILL), 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "the child never reached its collection change";
    }

    static void finish(QProcess& process) {
        ASSERT_TRUE(process.waitForFinished(60'000));
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    }

    static std::vector<std::string> stageNames(const json& child) {
        std::vector<std::string> names;
        for (const auto& stage : child.at("stages")) names.push_back(stage.at("stage"));
        return names;
    }
};

TEST_F(CalibrationProbeTest, TheProbeCalibratesThroughItsChildLeavesNothingAndThenUsesTheCache) {
    const ProgramRun first = runProgram({"--probe-owned-sticky-calibration", "+1"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    ASSERT_FALSE(first.out.empty());
    ASSERT_EQ(first.out.back(), '\n');
    const json evidence = json::parse(first.out);
    EXPECT_EQ(first.out, platform::JsonWriter::canonical(evidence) + "\n") << "keys sorted, one line";
    EXPECT_EQ(evidence.at("display"), 1);
    EXPECT_EQ(evidence.at("source"), "child");
    EXPECT_EQ(evidence.at("qualification").at("mask"), 0x800);
    const json& child = evidence.at("child");
    EXPECT_EQ(stageNames(child),
              (std::vector<std::string>{"ready", "opened", "normalBefore", "sticky", "normalAfter", "closed"}));
    EXPECT_EQ(child.at("exit"), (json{{"kind", "exited"},
                                      {"status", 0},
                                      {"afterExitCommand", true},
                                      {"elapsedSeconds", child.at("exit").at("elapsedSeconds")}}));
    EXPECT_TRUE(child.at("process").at("sameCode"));
    EXPECT_TRUE(child.at("absenceProven"));
    EXPECT_TRUE(storedProcessWindows().empty()) << "the child closed its fixture window itself";
    const auto cache = StickyQualificationCache::directory() / StickyQualificationCache::kFileName;
    EXPECT_EQ(json::parse(fileBytes(cache)), evidence.at("qualification"));

    const ProgramRun second = runProgram({"--probe-owned-sticky-calibration", "1"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const json cached = json::parse(second.out);
    EXPECT_EQ(cached.at("source"), "cache");
    EXPECT_EQ(cached.at("child"), nullptr);
    EXPECT_EQ(cached.at("qualification"), evidence.at("qualification"));
}

TEST_F(CalibrationProbeTest, AChildKilledMidStageHoldsTheProbeWithItsEvidence) {
    slowCollectionChange();
    QProcess probe;
    probe.start(vantoroMac(), {"--probe-owned-sticky-calibration", "1"});
    ASSERT_TRUE(probe.waitForStarted());
    killChildInItsCollectionChange();
    finish(probe);
    EXPECT_EQ(probe.exitCode(), 1);
    EXPECT_EQ(probe.readAllStandardError().toStdString(),
              std::string("Owned fixture calibration held: ") + kCleanupRequired + "\n");
    const json child = json::parse(probe.readAllStandardOutput().toStdString());
    EXPECT_EQ(stageNames(child), (std::vector<std::string>{"ready", "opened", "normalBefore"}));
    EXPECT_EQ(child.at("exit").at("kind"), "signalled");
    EXPECT_TRUE(child.at("absenceProven"));
    const auto windows = simulatedMac().read().windows;
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const sim::Window& window) {
        return window.ownerPid <= platform::kLargestLinuxPid;
    })) << "the window server dropped the dead child's window";
    EXPECT_FALSE(std::filesystem::exists(StickyQualificationCache::directory() / StickyQualificationCache::kFileName));
}

TEST_F(CalibrationProbeTest, AHostWhoseChildWasKilledRefusesAutomaticSetupForTheRestOfItsLife) {
    const QString host = QString::fromStdString(testBinaryDir() + "/tests/doubles/calibration-host");
    QProcess clean;
    clean.start(host, {"1"});
    finish(clean);
    EXPECT_EQ(clean.readAllStandardOutput().toStdString(), "prepared 2048\nsetup ready\n");

    std::filesystem::remove(StickyQualificationCache::directory() / StickyQualificationCache::kFileName);
    slowCollectionChange();
    QProcess killed;
    killed.start(host, {"1"});
    ASSERT_TRUE(killed.waitForStarted());
    killChildInItsCollectionChange();
    finish(killed);
    EXPECT_EQ(killed.readAllStandardOutput().toStdString(),
              std::string("held: ") + kCleanupRequired + "\nsetup refused: " + kCleanupRequired + "\n");
}

TEST_F(CalibrationProbeTest, TheChildEndsWithItsOwnStatuses) {
    struct Case {
        const char* name;
        std::optional<std::string> input;  // nothing: the parent's pipe closes after ready
        int status;
    };
    const std::vector<Case> cases = {
        {"exit at once", "{\"command\":\"exit\"}\n", 0},
        {"a line that is no command", "calibrate 1\n", 1},
        {"a display that does not exist", "{\"command\":\"calibrate\",\"display\":99}\n", 1},
        {"the parent vanishes", std::nullopt, 124},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess child;
        child.start(vantoroMac(), {"--owned-sticky-calibration-child"});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForReadyRead(10'000));
        const json ready = json::parse(child.readLine().toStdString());
        EXPECT_EQ(ready.at("stage"), "ready");
        EXPECT_EQ(ready.at("pid"), child.processId());
        if (c.input) {
            child.write(c.input->data(), static_cast<qint64>(c.input->size()));
        } else {
            child.closeWriteChannel();
        }
        const auto start = std::chrono::steady_clock::now();
        finish(child);
        EXPECT_EQ(child.exitCode(), c.status);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    EXPECT_TRUE(storedProcessWindows().empty());
}

}  // namespace
}  // namespace vantoro::testing
