#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>


#include <QProcess>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/process/ProcessTable.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/support/SimTool.h"
#include "tests/support/FileBytes.h"
#include "tests/support/VantoroTest.h"

extern char** environ;

using nlohmann::json;
using vantoro::platform::ProcessTable;
using vantoro::testing::runSimTool;
using vantoro::testing::simToolPath;
using namespace vantoro::sim;
using vantoro::platform::Rect;
using vantoro::testing::fileBytes;

namespace {

class SimToolTest : public vantoro::testing::VantoroTest {};

const RunningApp& appNamed(const SimState& state, const std::string& bundle) {
    for (const auto& app : state.apps) {
        if (app.bundleIdentifier == bundle) return app;
    }
    throw std::runtime_error("no " + bundle);
}

// Starts the tool as a child that stops itself after writing its complete
// temporary state file and before the rename, and waits until it has stopped.
pid_t startWriterStoppedBeforeRename(const std::vector<std::string>& arguments) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.emplace_back("VANTORO_SIM_STOP_BEFORE_RENAME=1");
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = simToolPath();
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv{path.data()};
    for (auto& argument : argumentCopies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) return -1;
    return child;
}

TEST_F(SimToolTest, ChildProcessChangesTheMachineTheTestReads) {
    const auto mac = simulatedMac();
    const SimState before = mac.read();
    const Window window = before.windows.front();
    const int32_t textEdit = appNamed(before, "com.apple.TextEdit").pid;

    // The child moves a window while this process keeps reading: every read is a whole machine
    // whose window is either where it was or where the child put it.
    QProcess child;
    child.start(QString::fromStdString(simToolPath()), {"move-window", QString::number(window.number), "40,50,640,480"});
    ASSERT_TRUE(child.waitForStarted());
    int reads = 0;
    while (child.state() != QProcess::NotRunning) {
        const SimState now = mac.read();
        const Window* seen = now.window(window.number);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(seen->frame == window.frame || seen->frame == (Rect{40, 50, 640, 480}));
        ++reads;
        child.waitForFinished(1);
    }
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mac.read().window(window.number)->frame, (Rect{40, 50, 640, 480}));

    const auto ended = runSimTool({"close-app", QString::number(textEdit)});
    ASSERT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_FALSE(ProcessTable::current().info(textEdit));
    EXPECT_FALSE(mac.read().app(textEdit));

    // And the other way: what this process changes, the child shows.
    mac.transact([](SimState& state) { state.permissions.screenRecording = true; });
    const auto shown = runSimTool({"show", "--json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(json::parse(shown.out).get<SimState>(), mac.read());
}

TEST_F(SimToolTest, ConcurrentWritersLoseNoChange) {
    const auto mac = simulatedMac();
    const int32_t finder = appNamed(mac.read(), "com.apple.finder").pid;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int index = 0; index < 4; ++index) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(QString::fromStdString(simToolPath()),
                               {"add-window", QString::number(finder), "--title", QString("child %1").arg(index)});
    }
    for (int index = 0; index < 4; ++index) {
        mac.transact([&](SimState& state) {
            Window window;
            window.ownerPid = finder;
            window.title = "parent " + std::to_string(index);
            state.addWindow(window);
        });
    }
    for (auto& child : children) {
        ASSERT_TRUE(child->waitForFinished(60'000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }
    std::set<std::string> titles;
    std::set<uint32_t> numbers;
    for (const auto& window : mac.read().windows) {
        titles.insert(window.title);
        numbers.insert(window.number);
    }
    for (int index = 0; index < 4; ++index) {
        EXPECT_TRUE(titles.count("child " + std::to_string(index))) << index;
        EXPECT_TRUE(titles.count("parent " + std::to_string(index))) << index;
    }
    EXPECT_EQ(numbers.size(), mac.read().windows.size());
}

TEST_F(SimToolTest, WriterKilledBeforeItsRenameLeavesTheMachineWhole) {
    const auto mac = simulatedMac();
    const SimState before = mac.read();
    const std::string storedBytes = fileBytes(mac.stateFile());
    const uint32_t number = before.windows.front().number;

    const pid_t writer = startWriterStoppedBeforeRename({"move-window", std::to_string(number), "1,2,3,4"});
    ASSERT_GT(writer, 0);
    // The writer holds the lock and has written its whole new state beside the old one.
    const auto temporary = mac.directory() / "state.json.tmp";
    ASSERT_TRUE(std::filesystem::exists(temporary));
    EXPECT_EQ(json::parse(fileBytes(temporary)).get<SimState>().window(number)->frame, (Rect{1, 2, 3, 4}));
    // Readers take no lock, so they go on while the writer is stuck.
    EXPECT_EQ(mac.read(), before);
    EXPECT_FALSE(mac.call("windowList").fault);

    ASSERT_EQ(kill(writer, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(fileBytes(mac.stateFile()), storedBytes);
    EXPECT_EQ(mac.read(), before);
    // The dead writer's lock is gone with it and its leftover file is replaced by the next write.
    const auto moved = runSimTool({"move-window", QString::number(number), "9,9,90,90"});
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_EQ(mac.read().window(number)->frame, (Rect{9, 9, 90, 90}));
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(SimToolTest, ScriptsAndPrintedResults) {
    const auto app = runSimTool({"add-app", "com.example.Notes", "Notes", "--policy", "accessory"});
    ASSERT_EQ(app.exitCode, 0) << app.err;
    const int32_t pid = std::stoi(app.out);
    const auto window = runSimTool({"add-window", QString::number(pid), "--title", "Draft", "--frame", "10,20,300,200",
                                    "--space", "2", "--minimized"});
    ASSERT_EQ(window.exitCode, 0) << window.err;
    const uint32_t number = static_cast<uint32_t>(std::stoul(window.out));
    const auto script = runSimTool({"run", "-"}, R"([
        {"command": "setCurrentSpace", "display": 1, "space": 2},
        {"command": "addSpace", "display": 1}
    ])");
    ASSERT_EQ(script.exitCode, 0) << script.err;
    EXPECT_EQ(script.out, "3\n");
    ASSERT_EQ(runSimTool({"set-permission", "accessibility", "on"}).exitCode, 0);

    const SimState state = simulatedMac().read();
    EXPECT_EQ(state.app(pid)->activationPolicy, ActivationPolicy::accessory);
    const Window* added = state.window(number);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->title, "Draft");
    EXPECT_EQ(added->frame, (Rect{10, 20, 300, 200}));
    EXPECT_EQ(added->spaces, std::set<uint64_t>{2});
    EXPECT_TRUE(added->minimized);
    EXPECT_FALSE(added->onScreen);
    EXPECT_EQ(state.displays[0].currentSpace, 2u);
    EXPECT_EQ(state.displays[0].spaces.size(), 3u);
    EXPECT_TRUE(state.permissions.accessibility);

    const auto text = runSimTool({"show"});
    EXPECT_NE(text.out.find("\"Draft\""), std::string::npos);
    EXPECT_NE(text.out.find("2 [current]"), std::string::npos);

    // Another application copies: the pasteboard holds one plain-text item.
    const auto copied = runSimTool({"copy", "from another app"});
    ASSERT_EQ(copied.exitCode, 0) << copied.err;
    EXPECT_EQ(copied.out, "1\n");
    EXPECT_EQ(simulatedMac().read().pasteboard.items, std::vector<MachinePasteboard::Item>{MachinePasteboard::plainText("from another app")});
}

TEST_F(SimToolTest, BadArgumentsExitTwoAndChangeNothing) {
    const auto mac = simulatedMac();
    const std::string stored = (mac.read(), fileBytes(mac.stateFile()));
    const QStringList bad[] = {
        {},
        {"teleport"},
        {"show", "--yaml"},
        {"move-window", "100", "1,2,3"},
        {"move-window", "100", "1,2,3,-4"},
        {"move-window", "one", "1,2,3,4"},
        {"close-window"},
        {"close-window", "100", "101"},
        {"add-window", "4194305", "--frame"},
        {"add-app", "com.example.x", "X", "--policy", "daemon"},
        {"set-permission", "camera", "on"},
        {"set-permission", "accessibility", "yes"},
        {"add-fault", "windowList", "explode"},
        {"add-fault", "windowList", "return", "{not json"},
        {"add-fault", "windowList", "mutate", "[{\"no\": \"command\"}]"},
        {"add-fault", "windowList", "fail", "--count", "0"},
        {"run", "-"},
    };
    for (const auto& arguments : bad) {
        const auto run = runSimTool(arguments, arguments.value(0) == "run" ? QByteArray("[{\"command\": \"reboot\"}]") : QByteArray());
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_NE(run.err.find("vantoro-sim: "), std::string::npos) << arguments.join(' ').toStdString();
    }
    // Something the machine does not have is a refusal, not a usage error.
    const auto missing = runSimTool({"close-window", "99999"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no window 99999"), std::string::npos);
    EXPECT_EQ(fileBytes(mac.stateFile()), stored);
}

}  // namespace
