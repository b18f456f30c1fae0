#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <system_error>

#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>

#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;

class ExclusiveNativeProcessTest : public VantoroTest {
protected:
    // A real process whose name pgrep reports: a link to sleep called `name`,
    // started with `environment` (this test's own unless given).
    void whileRunningAs(const std::string& name, const std::function<void()>& check,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        const auto program = home() / name;
        std::filesystem::create_symlink("/bin/sleep", program);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(program.string()), {"60"});
        ASSERT_TRUE(process.waitForStarted());
        check();
        process.kill();
        process.waitForFinished();
        std::filesystem::remove(program);
    }

    // A pgrep that prints `output` and ends with `status` for the
    // application's name, and prints nothing with status 1 for the helper's.
    std::filesystem::path pgrepPrinting(const std::string& output, int status) {
        const auto data = home() / "pgrep-output";
        std::ofstream(data, std::ios::binary) << output;
        const auto path = home() / "pgrep";
        std::ofstream(path) << "#!/bin/sh\n[ \"$1\" = -x ] || exit 3\n"
                            << "[ \"$2\" = VantoroMac ] || exit 1\ncat '" << data.string() << "'\nexit " << status << "\n";
        ::chmod(path.c_str(), 0700);
        return path;
    }
};

TEST_F(ExclusiveNativeProcessTest, ARunningHelperOrSecondInstanceRefuses) {
    NativeOwnerArrangementRetirement::requireExclusiveNativeProcess();
    whileRunningAs("mac-transport", [] {
        EXPECT_EQ(journalErrorOf([] { NativeOwnerArrangementRetirement::requireExclusiveNativeProcess(); }), Case::unresolved);
    });
    whileRunningAs("VantoroMac", [] {
        EXPECT_EQ(journalErrorOf([] { NativeOwnerArrangementRetirement::requireExclusiveNativeProcess(); }), Case::unresolved);
    });
}

// The search is the simulated Mac's: an instance or helper that uses another
// simulated Mac and another Application Support (another checkout's tests, or
// the application while a test runs) changes none of this machine's files.
TEST_F(ExclusiveNativeProcessTest, ProcessesOfAnotherSimulatedMacDoNotRefuse) {
    const auto elsewhere = home() / "elsewhere";
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(elsewhere.string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((elsewhere / ".local/share").string()));
    environment.insert("VANTORO_SIM_STATE", QString::fromStdString((elsewhere / "simulated-mac").string()));
    for (const char* name : {"VantoroMac", "mac-transport"}) {
        whileRunningAs(
            name, [] { EXPECT_NO_THROW(NativeOwnerArrangementRetirement::requireExclusiveNativeProcess()); }, environment);
    }
}

TEST_F(ExclusiveNativeProcessTest, OnlyThisProcessMayBeListedOnAnyKindOfLine) {
    const std::string self = std::to_string(::getpid());
    const struct {
        const char* what;
        std::string output;
        int status;
        bool passes;
    } cases[] = {
        {"this process after a paragraph separator", "\n" + self + "\u2029" + self + "\r\n", 0, true},
        {"this process after a next-line character", self + "\u0085", 0, true},
        {"another process", self + "\n" + std::to_string(::getpid() + 1) + "\n", 0, false},
        {"text that is not UTF-8", self + "\n\xff\n", 0, false},
        {"a pid beyond 32 bits", "4294967296\n", 0, false},
        {"a search that failed", "", 2, false},
    };
    for (const auto& c : cases) {
        const auto pgrep = pgrepPrinting(c.output, c.status);
        const auto check = [&] { NativeOwnerArrangementRetirement::requireExclusiveNativeProcess(pgrep); };
        if (c.passes) {
            EXPECT_NO_THROW(check()) << c.what;
        } else {
            EXPECT_EQ(journalErrorOf(check), Case::unresolved) << c.what;
        }
    }
    EXPECT_THROW(NativeOwnerArrangementRetirement::requireExclusiveNativeProcess(home() / "missing"), std::system_error);
}

}  // namespace
