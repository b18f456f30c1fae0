// The harness's check that a case leaves nothing for the next one: each case
// leaves one thing behind between the check's start and end, reads what the
// check reported, then cleans up after itself.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QProcessEnvironment>
#include <QWidget>

#include "platform/files/Directories.h"
#include "platform/files/UserDefaults.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/OutsideWait.h"
#include "platform/tasks/PauseEndHooks.h"
#include "tests/support/DisabledCaseRun.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LeftoverCheck.h"
#include "tests/support/VantoroTest.h"
#include "tests/support/WaitUntil.h"

using vantoro::testing::LeftoverCheck;
using vantoro::testing::waitUntil;

namespace {

using Reports = std::vector<std::string>;

// The failures `step` adds, kept from the running case's result.
Reports failuresOf(const std::function<void()>& step) {
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        step();
    }
    Reports messages;
    // ADD_FAILURE's message starts with its own "Failed" line.
    const std::string heading = "Failed\n";
    for (int i = 0; i < results.size(); ++i) {
        const std::string message = results.GetTestPartResult(i).message();
        messages.push_back(message.rfind(heading, 0) == 0 ? message.substr(heading.size()) : message);
    }
    return messages;
}

// What a check reports for a case that runs `body`.
Reports reportedFor(const std::function<void()>& body) {
    LeftoverCheck check;
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    return failuresOf([&] {
        check.OnTestStart(test);
        body();
        check.OnTestEnd(test);
    });
}

pid_t forkChild(bool exitAtOnce) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!exitAtOnce) ::pause();
        ::_exit(0);
    }
    return pid;
}

TEST(LeftoverCheckTest, ACaseThatEndsWhatItStartedPasses) {
    std::unique_ptr<QWidget> window;
    const pid_t child = forkChild(false);
    EXPECT_EQ(reportedFor([&] {
                  window = std::make_unique<QWidget>();
                  window->show();
                  (new QWidget())->deleteLater();
                  setenv("VANTORO_LEFTOVER_PROBE", "case", 1);
                  unsetenv("VANTORO_LEFTOVER_PROBE");
                  const pid_t own = forkChild(true);
                  ::waitpid(own, nullptr, 0);
                  window.reset();
              }),
              Reports{})
        << "a child started before the case is not the case's";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(LeftoverCheckTest, NamesAWindowLeftOpen) {
    std::unique_ptr<QWidget> window;
    EXPECT_EQ(reportedFor([&] {
                  window = std::make_unique<QWidget>();
                  window->setObjectName("stray");
                  window->setWindowTitle("Left open");
                  window->show();
              }),
              Reports{"The case left a top-level QWidget \"stray\" titled \"Left open\" (shown) for the next case"});
}

TEST(LeftoverCheckTest, NamesADeletionPostedWhileTheCasesDeletionsWereSent) {
    EXPECT_EQ(reportedFor([] {
                  auto* first = new QObject();
                  auto* second = new QObject();
                  second->setObjectName("second");
                  QObject::connect(first, &QObject::destroyed, second, [second] { second->deleteLater(); });
                  first->deleteLater();
              }),
              Reports{"The case left a deferred deletion of QObject \"second\" for the next case"});
}

// A child that starts a child of its own and hands over its pid; the child
// then waits, or exits at once and leaves the grandchild an orphan.
enum class Middle { waits, exits };

struct Family {
    pid_t child = 0;
    pid_t grandchild = 0;
};

Family forkFamily(Middle middle) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    Family family;
    family.child = ::fork();
    if (family.child == 0) {
        ::close(channel[0]);
        const pid_t grandchild = forkChild(false);
        const bool told = ::write(channel[1], &grandchild, sizeof grandchild) == sizeof grandchild;
        if (middle == Middle::waits && told) ::pause();
        ::_exit(told ? 0 : 1);
    }
    ::close(channel[1]);
    if (::read(channel[0], &family.grandchild, sizeof family.grandchild) != sizeof family.grandchild) family.grandchild = 0;
    ::close(channel[0]);
    return family;
}

bool mentionedIn(const Reports& reports, const std::string& text) {
    return std::any_of(reports.begin(), reports.end(),
                       [&](const std::string& report) { return report.find(text) != std::string::npos; });
}

TEST(LeftoverCheckTest, NamesARunningChildAndAnUnreapedOne) {
    pid_t running = 0;
    pid_t exited = 0;
    const Reports reports = reportedFor([&] {
        running = forkChild(false);
        exited = forkChild(true);
        siginfo_t info{};
        // Waits for its exit without reaping it.
        ::waitid(P_PID, static_cast<id_t>(exited), &info, WEXITED | WNOWAIT);
    });
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    ::waitpid(exited, nullptr, 0);
    ASSERT_EQ(reports.size(), 2u) << ::testing::PrintToString(reports);
    const auto mentions = [&](const std::string& text) {
        return reports[0].find(text) != std::string::npos || reports[1].find(text) != std::string::npos;
    };
    EXPECT_TRUE(mentions("a running child process " + std::to_string(running) + " ("));
    EXPECT_TRUE(mentions("an unreaped child process " + std::to_string(exited) + " ("));
}

TEST(LeftoverCheckTest, NamesAGrandchildAndReapsItOnceAdoptedAndEnded) {
    Family family;
    const Reports reports = reportedFor([&] { family = forkFamily(Middle::waits); });
    ASSERT_GT(family.grandchild, 0);
    const std::string child = std::to_string(family.child);
    EXPECT_EQ(reports.size(), 2u) << ::testing::PrintToString(reports);
    EXPECT_TRUE(mentionedIn(reports, "a running child process " + child + " (")) << ::testing::PrintToString(reports);
    EXPECT_TRUE(mentionedIn(reports, "a running descendant process " + std::to_string(family.grandchild) + " (")) << ::testing::PrintToString(reports);
    EXPECT_TRUE(mentionedIn(reports, ") under " + child + " for the next case")) << ::testing::PrintToString(reports);

    // Its parent gone, the program adopts it. Ended during a later case,
    // nothing else would reap it: the check does, and blames no case.
    ::kill(family.child, SIGKILL);
    ::waitpid(family.child, nullptr, 0);
    EXPECT_EQ(reportedFor([&] {
                  ::kill(family.grandchild, SIGKILL);
                  siginfo_t info{};
                  // Waits for its end without reaping it.
                  ::waitid(P_PID, static_cast<id_t>(family.grandchild), &info, WEXITED | WNOWAIT);
              }),
              Reports{});
    EXPECT_EQ(::waitpid(family.grandchild, nullptr, WNOHANG), -1) << "the check reaped the adopted orphan";
}

TEST(LeftoverCheckTest, NamesAnOrphanWhoseParentExited) {
    Family family;
    const Reports reports = reportedFor([&] {
        family = forkFamily(Middle::exits);
        ::waitpid(family.child, nullptr, 0);
    });
    ASSERT_GT(family.grandchild, 0);
    ::kill(family.grandchild, SIGKILL);
    EXPECT_EQ(::waitpid(family.grandchild, nullptr, 0), family.grandchild) << "the program adopted the orphan";
    ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
    EXPECT_TRUE(mentionedIn(reports, "a running child process " + std::to_string(family.grandchild) + " ("));
}

// A symbolizer that a child's sanitizer started, left to this program when
// the child ended: `program` reads its input until it closes, as the real one
// does, and this returns its pid and the input's writing end.
std::pair<pid_t, int> orphanASymbolizer(const std::filesystem::path& program) {
    const std::string path = program.string();
    int input[2];
    int channel[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(channel, O_CLOEXEC) != 0) return {0, -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const pid_t symbolizer = ::fork();
        if (symbolizer == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::close(input[0]);
            ::close(input[1]);
            ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const bool told = ::write(channel[1], &symbolizer, sizeof symbolizer) == sizeof symbolizer;
        ::_exit(told ? 6 : 1);
    }
    ::close(channel[1]);
    ::close(input[0]);
    pid_t symbolizer = 0;
    if (::read(channel[0], &symbolizer, sizeof symbolizer) != sizeof symbolizer) symbolizer = 0;
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return {symbolizer, input[1]};
}

enum class SymbolizerState { running, ended };

// The child's symbolizer has the kernel's name of the sanitizer's own
// whatever file it was started from, running or ended unreaped; it is the
// sanitizer's, not the case's, and once ended the check reaps it.
TEST(LeftoverCheckTest, LeavesAnAdoptedSanitizerSymbolizerAloneAndReapsItOnceEnded) {
    char folder[] = "/tmp/leftover-symbolizer-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::filesystem::path program = std::filesystem::path(folder) / "llvm-symbolizer-14";
    std::filesystem::create_symlink("/bin/cat", program);
    for (const SymbolizerState state : {SymbolizerState::running, SymbolizerState::ended}) {
        std::pair<pid_t, int> symbolizer{0, -1};
        EXPECT_EQ(reportedFor([&] {
                      symbolizer = orphanASymbolizer(program);
                      if (state == SymbolizerState::running || symbolizer.first <= 0) return;
                      ::close(std::exchange(symbolizer.second, -1));
                      siginfo_t info{};
                      // Waits for its end without reaping it.
                      ::waitid(P_PID, static_cast<id_t>(symbolizer.first), &info, WEXITED | WNOWAIT);
                  }),
                  Reports{})
            << (state == SymbolizerState::running ? "running" : "ended");
        ASSERT_GT(symbolizer.first, 0);
        if (state == SymbolizerState::running) {
            ::close(symbolizer.second);
            EXPECT_EQ(::waitpid(symbolizer.first, nullptr, 0), symbolizer.first) << "the check reaped a running symbolizer";
        } else {
            EXPECT_EQ(::waitpid(symbolizer.first, nullptr, WNOHANG), -1) << "the check did not reap the ended symbolizer";
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(LeftoverCheckTest, NamesEachVariableSetChangedOrUnset) {
    setenv("VANTORO_LEFTOVER_CHANGED", "before", 1);
    setenv("VANTORO_LEFTOVER_UNSET", "before", 1);
    EXPECT_EQ(reportedFor([] {
                  setenv("VANTORO_LEFTOVER_CHANGED", "after", 1);
                  setenv("VANTORO_LEFTOVER_SET", "new", 1);
                  unsetenv("VANTORO_LEFTOVER_UNSET");
              }),
              (Reports{
                  "The case left the environment variable VANTORO_LEFTOVER_CHANGED changed from \"before\" to \"after\" for "
                  "the next case",
                  "The case left the environment variable VANTORO_LEFTOVER_SET set to \"new\" for the next case",
                  "The case left the environment variable VANTORO_LEFTOVER_UNSET unset for the next case",
              }));
    unsetenv("VANTORO_LEFTOVER_CHANGED");
    unsetenv("VANTORO_LEFTOVER_SET");
}

TEST(LeftoverCheckTest, WhatTheProcessKeepsOnPurposeIsNotReported) {
    const pid_t kept = forkChild(false);
    LeftoverCheck::keepForProcess(kept);
    LeftoverCheck::keepVariableForProcess("VANTORO_LEFTOVER_KEPT");
    EXPECT_EQ(reportedFor([] { setenv("VANTORO_LEFTOVER_KEPT", "for every case", 1); }), Reports{});
    ::kill(kept, SIGKILL);
    ::waitpid(kept, nullptr, 0);
    LeftoverCheck::forgetKept(kept);
    unsetenv("VANTORO_LEFTOVER_KEPT");
}

// A child that listens on a socket at `path`, as a daemon does, and waits;
// returned once it listens, else 0.
pid_t forkListener(const std::filesystem::path& path) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const char listening =
            ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(listener, 1) == 0;
        if (::write(ready[1], &listening, 1) == 1 && listening) ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char listening = 0;
    const bool told = ::read(ready[0], &listening, 1) == 1;
    ::close(ready[0]);
    if (told && listening) return pid;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return 0;
}

// A daemon the process keeps, killed with the program, never removes its
// socket: one in the shared temporary folder would stay there, one in a
// folder its owner removes goes with it.
TEST(LeftoverCheckTest, NamesASocketAKeptDaemonHoldsInTheSharedTemporaryFolder) {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    std::string folder = (temporary / "leftover-socket-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::filesystem::path shared = temporary / ("leftover-socket-" + std::to_string(::getpid()));
    std::vector<pid_t> daemons;
    const Reports reports = reportedFor([&] {
        for (const auto& path : {shared, std::filesystem::path(folder) / "bus"}) {
            daemons.push_back(forkListener(path));
            LeftoverCheck::keepForProcess(daemons.back());
        }
    });
    for (const pid_t daemon : daemons) {
        if (daemon <= 0) continue;
        ::kill(daemon, SIGKILL);
        ::waitpid(daemon, nullptr, 0);
        LeftoverCheck::forgetKept(daemon);
    }
    std::filesystem::remove(shared);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(daemons.size(), 2u);
    ASSERT_GT(daemons[0], 0);
    ASSERT_GT(daemons[1], 0);
    ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
    EXPECT_TRUE(mentionedIn(reports, "The case left a socket " + shared.string() +
                                         " in the shared temporary folder held by process " + std::to_string(daemons[0]) + " ("))
        << reports[0];
}

TEST(LeftoverCheckTest, NamesAPauseEndHookLeftRegistered) {
    uint64_t hook = 0;
    EXPECT_EQ(reportedFor([&] { hook = vantoro::platform::PauseEndHooks::add([] {}); }),
              Reports{"The case left 1 pause-end hook(s) registered for the next case"});
    vantoro::platform::PauseEndHooks::remove(hook);
}

TEST(LeftoverCheckTest, PutsTheQuitSignalsAndTheMessageHandlerBack) {
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    const QtMessageHandler handlerBefore = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(handlerBefore);
    EXPECT_EQ(reportedFor([] {
                  ::signal(SIGTERM, SIG_IGN);
                  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
              }),
              Reports{});
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    const QtMessageHandler handlerAfter = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(handlerAfter);
    EXPECT_EQ(handlerAfter, handlerBefore);
}

// A fixture of the base kind, built and destroyed by the case itself.
class StandAloneFixture final : public vantoro::testing::VantoroTest {
public:
    void begin() { SetUp(); }
    void end() { TearDown(); }

private:
    void TestBody() override {}
};

QCoro::Task<void> pauseUntilCancelled(vantoro::platform::CancellationToken token, bool& ended) {
    try {
        co_await vantoro::platform::Clock::current().pause(std::chrono::hours(1), token);
    } catch (const vantoro::platform::CancellationError&) {
    }
    ended = true;
}

TEST(LeftoverCheckTest, TheBaseFixtureNamesAPendingPauseAndAHeldOutsideWait) {
    vantoro::platform::CancellationToken token;
    bool ended = false;
    std::optional<QCoro::Task<void>> paused;
    vantoro::platform::OutsideWait held;
    EXPECT_EQ(failuresOf([&] {
                  auto fixture = std::make_unique<StandAloneFixture>();
                  fixture->begin();
                  paused.emplace(pauseUntilCancelled(token, ended));
                  held = vantoro::platform::Clock::current().outsideWait();
                  fixture->end();
                  fixture.reset();
              }),
              (Reports{"The case left 1 pause(s) pending on its virtual clock (due in 3600000 ms): a task that never ends",
                       "The case left 1 outside wait(s) held on its virtual clock"}));
    held.release();
    token.cancel();
    EXPECT_TRUE(waitUntil([&] { return ended; }));
}

// Reads its case's simulated Mac as it goes, as a desktop adapter releasing
// its display does: a fixture member that outlives TearDown makes the home again.
class SimulatedMacReadAtItsEnd {
public:
    explicit SimulatedMacReadAtItsEnd(vantoro::sim::SimulatedMac mac) : mac_(std::move(mac)) {}
    ~SimulatedMacReadAtItsEnd() { mac_.read(); }

private:
    vantoro::sim::SimulatedMac mac_;
};

class FixtureWithALateMember final : public vantoro::testing::VantoroTest {
public:
    void begin() {
        SetUp();
        member_.emplace(simulatedMac());
    }
    void end() { TearDown(); }
    const std::filesystem::path& ownHome() const { return home(); }

private:
    void TestBody() override {}
    std::optional<SimulatedMacReadAtItsEnd> member_;
};

TEST(LeftoverCheckTest, TheBaseFixtureFailsACaseWhoseHomeAMemberMadeAgainAndRemovesIt) {
    std::filesystem::path home;
    const Reports reports = failuresOf([&] {
        auto fixture = std::make_unique<FixtureWithALateMember>();
        fixture->begin();
        home = fixture->ownHome();
        fixture->end();
        EXPECT_FALSE(std::filesystem::exists(home)) << "TearDown removes the home";
        fixture.reset();
    });
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    EXPECT_EQ(reports, Reports{std::string(test.test_suite_name()) + "." + test.name() + " left its home " +
                               ::testing::PrintToString(home) +
                               " holding [simulated-mac]: something made it again after TearDown removed it"});
    EXPECT_FALSE(std::filesystem::exists(home));
}

// Makes the application's settings at construction, before SetUp has given
// the case a home of its own: what it writes lands outside that home.
class FixtureWithSettingsMadeTooEarly final : public vantoro::testing::VantoroTest {
public:
    void begin() { SetUp(); }
    void end() { TearDown(); }
    vantoro::platform::UserDefaults settings = vantoro::platform::UserDefaults::standard();

private:
    void TestBody() override {}
};

// Run only by the case below, in a test program of its own.
TEST(LeftoverCheckTest, DISABLED_WritesSettingsMadeBeforeSetUp) {
    auto fixture = std::make_unique<FixtureWithSettingsMadeTooEarly>();
    fixture->begin();
    fixture->settings.setString("vantoro.leftover-check", "written");
    EXPECT_TRUE(fixture->settings.synchronize());
    fixture->end();
}

// Writes the application's settings as the application ends, after the last case.
class SettingsWrittenAtTheEnd final : public QObject {
public:
    using QObject::QObject;
    ~SettingsWrittenAtTheEnd() override {
        auto settings = vantoro::platform::UserDefaults::standard();
        settings.setString("vantoro.leftover-check", "written");
        settings.synchronize();
    }
};

// Run only by the case below, in a test program of its own.
TEST(LeftoverCheckTest, DISABLED_LeavesSettingsToWriteAsTheApplicationEnds) {
    new SettingsWrittenAtTheEnd(QCoreApplication::instance());
}

// A file at `path`, its folder made first.
void writeProbe(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    vantoro::testing::writeFileBytes(path, "written");
}

// Run only by the case below, in a test program of its own. Without a home of
// its own, it writes in each folder of the home outside: the settings, the
// simulated Mac's default in Application Support, the caches and HOME itself.
TEST(LeftoverCheckTest, DISABLED_WritesEachFolderOfTheHome) {
    auto settings = vantoro::platform::UserDefaults::standard();
    settings.setString("vantoro.leftover-check", "written");
    EXPECT_TRUE(settings.synchronize());
    vantoro::sim::SimulatedMac::open().read();
    writeProbe(vantoro::platform::Directories::caches() / "leftover-check");
    writeProbe(vantoro::platform::Directories::home() / "leftover-check");
}

// Each variable that says where a program writes, as a session may set them,
// and its folder under the one a program is started with. Named here, not
// taken from the list the program's home is made from, so that a variable
// that list leaves out still points outside and is seen.
constexpr std::pair<const char*, const char*> kOuterFolders[] = {
    {"HOME", "home"},
    {"XDG_CONFIG_HOME", "config"},
    {"XDG_DATA_HOME", "data"},
    {"XDG_CACHE_HOME", "cache"},
    {"VANTORO_SIM_STATE", "simulated-mac"},
};

// Runs `disabledCase` of this suite in a test program of its own, started
// with each of kOuterFolders under `given`.
vantoro::testing::DisabledCaseRun runWithOuterFolders(const std::string& disabledCase, const std::filesystem::path& given) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, folder] : kOuterFolders) {
        environment.insert(QString::fromUtf8(name), QString::fromStdString((given / folder).string()));
    }
    return vantoro::testing::runDisabledCase("LeftoverCheckTest." + disabledCase, environment);
}

using Files = std::vector<std::string>;

// Each file under `folder` by its path under it, in order.
Files filesUnder(const std::filesystem::path& folder) {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What `output` says `blamed` wrote in the test program's home: the files, in
// order, and that home; nothing when it says nothing of the kind.
struct WrittenInTheProgramsHome {
    Files files;
    std::filesystem::path home;
};

std::optional<WrittenInTheProgramsHome> writtenBy(const std::string& output, const std::string& blamed) {
    const std::string listStart = blamed + "[";
    const std::string listEnd = "] in the test program's home \"";
    const auto at = output.find(listStart);
    if (at == std::string::npos) return std::nullopt;
    const auto from = at + listStart.size();
    const auto to = output.find(listEnd, from);
    if (to == std::string::npos) return std::nullopt;
    WrittenInTheProgramsHome written;
    for (size_t start = from; start < to;) {
        const size_t end = std::min(output.find(", ", start), to);
        written.files.push_back(output.substr(start, end - start));
        start = end + 2;
    }
    std::sort(written.files.begin(), written.files.end());
    const auto homeFrom = to + listEnd.size();
    written.home = output.substr(homeFrom, output.find('"', homeFrom) - homeFrom);
    return written;
}

// The check runs in the test program itself: the program gives its cases a
// home of its own whatever HOME, XDG folders and simulated Mac it is started
// with, names each file written there and blames the case that wrote it, or
// fails the program for what was written after its last case, and removes
// that home as it ends.
TEST(LeftoverCheckTest, AProgramFailsWhatWritesOutsideTheCasesOwnHomesNamingTheFile) {
    struct Row {
        std::string disabledCase;
        std::string blamed;
        std::string verdict;
        Files written;
    };
    const Files settings{".config/Vantoro/com.vantoro.mac.ini"};
    for (const Row& row :
         {Row{"DISABLED_WritesSettingsMadeBeforeSetUp", "LeftoverCheckTest.DISABLED_WritesSettingsMadeBeforeSetUp wrote ",
              "1 FAILED TEST", settings},
          Row{"DISABLED_LeavesSettingsToWriteAsTheApplicationEnds", "Something wrote ", "[  PASSED  ] 1 test.", settings},
          Row{"DISABLED_WritesEachFolderOfTheHome",
              "LeftoverCheckTest.DISABLED_WritesEachFolderOfTheHome wrote ",
              "1 FAILED TEST",
              {".cache/leftover-check", ".config/Vantoro/com.vantoro.mac.ini", ".local/share/VantoroSimulatedMac/state.json",
               ".local/share/VantoroSimulatedMac/state.lock", "leftover-check"}}}) {
        SCOPED_TRACE(row.disabledCase);
        std::string pattern = (std::filesystem::temp_directory_path() / "vantoro-test-given-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const std::filesystem::path given = pattern;
        const auto run = runWithOuterFolders(row.disabledCase, given);
        const Files writtenOutside = filesUnder(given);
        std::filesystem::remove_all(given);
        EXPECT_EQ(writtenOutside, Files{}) << "the program never writes under the home it is started with";
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(row.verdict), std::string::npos) << run.output;
        const auto written = writtenBy(run.output, row.blamed);
        ASSERT_TRUE(written) << run.output;
        EXPECT_EQ(written->files, row.written) << run.output;
        const std::filesystem::path& folder = written->home;
        EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path()) << folder;
        EXPECT_TRUE(folder.filename().string().starts_with("vantoro-test-program-")) << folder;
        EXPECT_FALSE(std::filesystem::exists(folder)) << "the program removes its home as it ends";
    }
}

}  // namespace
