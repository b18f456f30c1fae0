#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>

#include "tests/support/BuildPaths.h"
#include "tests/support/VantoroTest.h"

extern char** environ;

using vantoro::testing::testBinaryDir;

namespace {

// A variable set to a value, or removed.
using Change = std::pair<QString, std::optional<QString>>;

enum class Listing { listed, notListed };

// The user a search runs as: this one, or the one a user namespace of its own
// without a mapping makes of it, whose entry in the user database (nobody's)
// has no home of this user's.
enum class SearchUser { thisUser, unmapped };

// Not an exit code of the search: the child could not leave this user.
constexpr int kNoUserNamespace = 125;

// Run in the child between fork and exec, so only async-signal-safe calls.
void leaveThisUser() {
    if (::unshare(CLONE_NEWUSER) == 0) return;
    constexpr char message[] = "cannot enter a user namespace of its own\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(kNoUserNamespace);
}

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// This test's environment with `changes` made.
QProcessEnvironment environmentWith(const std::vector<Change>& changes) {
    auto environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : changes) {
        if (value) {
            environment.insert(name, *value);
        } else {
            environment.remove(name);
        }
    }
    return environment;
}

// A real process running `program` (a copy of sleep), with `changes` made to
// this test's environment, until it goes out of scope.
class NamedProcess {
public:
    NamedProcess(const std::filesystem::path& program, const std::vector<Change>& changes = {},
                 const std::filesystem::path& workingDirectory = {}) {
        process_.setProcessEnvironment(environmentWith(changes));
        if (!workingDirectory.empty()) process_.setWorkingDirectory(QString::fromStdString(workingDirectory.string()));
        process_.start(QString::fromStdString(program.string()), {"600"});
        process_.waitForStarted();
    }
    ~NamedProcess() {
        process_.kill();
        process_.waitForFinished();
    }

    // Nothing when it did not start.
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

// vantoro-pgrep as a real child, against real processes named like the
// application, each started with the environment its case gives.
class ProcessSearchToolTest : public vantoro::testing::VantoroTest {
protected:
    // A program the kernel names after `name` (cut at 15 bytes), in a folder of its own.
    std::filesystem::path programNamed(const std::string& name, const char* original = "/bin/sleep") {
        const auto folder = home() / "programs" / std::to_string(programs_++);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(original, folder / name);
        return folder / name;
    }

    static ToolRun search(const QStringList& arguments, const std::vector<Change>& changes = {},
                          SearchUser user = SearchUser::thisUser) {
        QProcess tool;
        tool.setProcessEnvironment(environmentWith(changes));
        if (user == SearchUser::unmapped) tool.setChildProcessModifier(leaveThisUser);
        tool.start(QString::fromStdString(testBinaryDir() + "/bin/vantoro-pgrep"), arguments);
        if (!tool.waitForStarted() || !tool.waitForFinished(60'000)) return {};
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAllStandardOutput().toStdString(),
                tool.readAllStandardError().toStdString()};
    }

    static void expectListing(const ToolRun& run, qint64 pid, Listing listing, const std::string& what) {
        if (listing == Listing::listed) {
            EXPECT_EQ(run.exitCode, 0) << what << ": " << run.err;
            EXPECT_EQ(run.out, std::to_string(pid) + "\n") << what;
        } else {
            EXPECT_EQ(run.exitCode, 1) << what << ": " << run.err;
            EXPECT_EQ(run.out, "") << what;
        }
    }

    static QString path(const std::filesystem::path& folder) { return QString::fromStdString(folder.string()); }

private:
    int programs_ = 0;
};

// The test's own machine is home()/simulated-mac and its Application Support
// home()/.local/share (XDG_DATA_HOME); another home shares neither.
TEST_F(ProcessSearchToolTest, ListsOnlyTheProcessesOfTheSameMachine) {
    const QString elsewhere = path(home() / "elsewhere");
    const QString ownMac = path(simulatedMac().directory());
    const QString otherMac = path(home() / "elsewhere/simulated-mac");
    const QString defaultMac = path(home() / ".local/share/VantoroSimulatedMac");
    const std::optional<QString> unset;
    const struct {
        const char* what;
        std::vector<Change> process;
        std::filesystem::path workingDirectory;
        std::vector<Change> tool;
        Listing listing;
    } cases[] = {
        {"the same simulated Mac, another home",
         {{"HOME", elsewhere}, {"XDG_DATA_HOME", unset}, {"VANTORO_SIM_STATE", ownMac}},
         {},
         {},
         Listing::listed},
        {"another simulated Mac and another home",
         {{"HOME", elsewhere}, {"XDG_DATA_HOME", unset}, {"VANTORO_SIM_STATE", otherMac}},
         {},
         {},
         Listing::notListed},
        {"the same Application Support through HOME, another simulated Mac",
         {{"HOME", path(home())}, {"XDG_DATA_HOME", unset}, {"VANTORO_SIM_STATE", otherMac}},
         {},
         {},
         Listing::listed},
        {"the same simulated Mac named from its working folder",
         {{"HOME", elsewhere}, {"XDG_DATA_HOME", unset}, {"VANTORO_SIM_STATE", "simulated-mac"}},
         home(),
         {},
         Listing::listed},
        {"the default simulated Mac of the search's Application Support, named",
         {{"HOME", elsewhere}, {"XDG_DATA_HOME", unset}, {"VANTORO_SIM_STATE", defaultMac}},
         {},
         {{"VANTORO_SIM_STATE", unset}},
         Listing::listed},
    };
    const auto program = programNamed("VantoroMac");
    for (const auto& c : cases) {
        const NamedProcess process(program, c.process, c.workingDirectory);
        ASSERT_GT(process.pid(), 0) << c.what;
        expectListing(search({"-x", "VantoroMac"}, c.tool), process.pid(), c.listing, c.what);
    }
}

// As pgrep -x: the pattern must match the kernel's whole name, an extended
// regular expression, and the search never lists itself.
TEST_F(ProcessSearchToolTest, MatchesTheWholeKernelName) {
    const NamedProcess applicationProcess(programNamed("VantoroMac"));
    const NamedProcess longerProcess(programNamed("VantoroMacLongerName"));
    const qint64 application = applicationProcess.pid();
    const qint64 longer = longerProcess.pid();
    ASSERT_GT(application, 0);
    ASSERT_GT(longer, 0);
    const struct {
        const char* pattern;
        qint64 pid;
        Listing listing;
    } cases[] = {
        {"VantoroMac", application, Listing::listed},   {"VantoroMa", application, Listing::notListed},
        {"Vantoro[M]a.", application, Listing::listed}, {"VantoroMacLongerName", longer, Listing::notListed},
        {"VantoroMacLonge", longer, Listing::listed},   {"vantoro-pgrep", 0, Listing::notListed},
    };
    for (const auto& c : cases) expectListing(search({"-x", c.pattern}), c.pid, c.listing, c.pattern);
}

// A process that has ended keeps its name until it is reaped, but no
// environment to read: it is not listed, even by a search whose own
// environment names nothing, as an empty one would. Both would then fall back
// to the home the user database gives, so the search runs as a user whose
// entry there is not this user's: it never reads the user's own simulated Mac.
TEST_F(ProcessSearchToolTest, AnEndedProcessIsNotListed) {
    std::string program = programNamed("VantoroMac", "/bin/true").string();
    char* argv[] = {program.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    siginfo_t ended{};
    // Waits for the end without reaping, so the process stays a zombie.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT), 0);
    // Processes of that name started without a home may be listed, never this one.
    const auto run = search({"-x", "VantoroMac"},
                            {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"VANTORO_SIM_STATE", std::nullopt}},
                            SearchUser::unmapped);
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err;
    EXPECT_EQ(("\n" + run.out).find("\n" + std::to_string(child) + "\n"), std::string::npos) << run.out;
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
}

TEST_F(ProcessSearchToolTest, ABadUsageOrPatternExitsTwo) {
    const struct {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{}, "usage: vantoro-pgrep -x NAME\n"},
        {{"-x"}, "usage: vantoro-pgrep -x NAME\n"},
        {{"-f", "VantoroMac"}, "usage: vantoro-pgrep -x NAME\n"},
        {{"-x", "VantoroMac", "mac-transport"}, "usage: vantoro-pgrep -x NAME\n"},
        {{"-x", "(VantoroMac"}, "vantoro-pgrep: NAME is not a valid pattern: "},
    };
    for (const auto& c : cases) {
        const auto run = search(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(c.error)) << run.err;
    }
}

}  // namespace
