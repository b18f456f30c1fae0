#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>

#include "platform/sim/SimState.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

extern char** environ;

using vantoro::testing::testBinaryDir;

namespace {

// A variable set to a value, or removed.
using Change = std::pair<QString, std::optional<QString>>;

enum class Listing { listed, notListed };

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

    static ToolRun search(const QStringList& arguments, const std::vector<Change>& changes = {}) {
        return runProgram(QString::fromStdString(testBinaryDir() + "/bin/vantoro-pgrep"), arguments, changes);
    }

    static ToolRun runProgram(const QString& program, const QStringList& arguments, const std::vector<Change>& changes) {
        QProcess tool;
        tool.setProcessEnvironment(environmentWith(changes));
        tool.start(program, arguments);
        if (!tool.waitForStarted() || !tool.waitForFinished(60'000)) return {};
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAllStandardOutput().toStdString(),
                tool.readAllStandardError().toStdString()};
    }

    // The changes that give a child a user database of this case's making
    // (nss_wrapper's files, preloaded after the network guard), in which this
    // user's home is `userHome`; the case fails when it does not take.
    std::vector<Change> userDatabaseWithHome(const std::filesystem::path& userHome) {
        const auto folder = home() / "user-database";
        std::filesystem::create_directories(folder);
        const std::string uid = std::to_string(::getuid());
        const std::string gid = std::to_string(::getgid());
        const std::string entry = "vantoro-case:x:" + uid + ":" + gid + ":the case's user:" + userHome.string() + ":/bin/false";
        std::ofstream(folder / "passwd") << entry << "\n";
        std::ofstream(folder / "group") << "vantoro-case:x:" << gid << ":\n";
        const QString preloaded = QProcessEnvironment::systemEnvironment().value("LD_PRELOAD");
        std::vector<Change> changes = {
            {"LD_PRELOAD", (preloaded.isEmpty() ? "" : preloaded + " ") + "libnss_wrapper.so"},
            {"NSS_WRAPPER_PASSWD", path(folder / "passwd")},
            {"NSS_WRAPPER_GROUP", path(folder / "group")},
        };
        const auto lookup = runProgram("getent", {"passwd", QString::fromStdString(uid)}, changes);
        EXPECT_EQ(lookup.out, entry + "\n")
            << "a user database of the case's making needs nss_wrapper's libnss_wrapper.so (Debian's libnss-wrapper, "
               "which scripts/install-deps.sh installs); getent passwd "
            << uid << " under it printed the line above, exit " << lookup.exitCode << ": " << lookup.err;
        return changes;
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
// to the home the user database gives, so the search gets a database of the
// case's making, never the user's own: the case sees it count itself on the
// simulated Mac there and list a live process whose HOME is that home.
TEST_F(ProcessSearchToolTest, AnEndedProcessIsNotListed) {
    const auto databaseHome = home() / "database-home";
    std::vector<Change> changes = userDatabaseWithHome(databaseHome);
    if (HasFailure()) return;
    const std::optional<QString> unset;
    changes.insert(changes.end(), {{"HOME", unset}, {"XDG_DATA_HOME", unset}, {"VANTORO_SIM_STATE", unset}});
    // The default simulated Mac of that home, counting the searches: one is let through.
    const vantoro::sim::SimulatedMac databaseMac(databaseHome / ".local/share/VantoroSimulatedMac");
    databaseMac.transact([](vantoro::sim::SimState& state) {
        vantoro::testing::SimScenario::addFault(state, "processSearch", vantoro::sim::FaultEffect::fail, nullptr, 1);
    });
    // A name of this case's own: any other process of the name started
    // without a home would resolve to the database's home too, and be listed.
    const NamedProcess live(programNamed("VantoroCase"),
                            {{"HOME", path(databaseHome)}, {"XDG_DATA_HOME", unset}, {"VANTORO_SIM_STATE", unset}});
    ASSERT_GT(live.pid(), 0);
    std::string program = programNamed("VantoroCase", "/bin/true").string();
    char* argv[] = {program.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    siginfo_t ended{};
    // Waits for the end without reaping, so the process stays a zombie.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT), 0);
    expectListing(search({"-x", "VantoroCase"}, changes), live.pid(), Listing::listed,
                  "the live process alone, not the ended one (pid " + std::to_string(child) + ")");
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    const auto faults = databaseMac.read().faults;
    const auto rule = std::find_if(faults.begin(), faults.end(), [](const auto& r) { return r.operation == "processSearch"; });
    ASSERT_NE(rule, faults.end()) << "the rule was used up: a search failed on the simulated Mac of the database's home";
    EXPECT_EQ(rule->skip, 0u) << "the search did not count itself on the simulated Mac of the database's home";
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
