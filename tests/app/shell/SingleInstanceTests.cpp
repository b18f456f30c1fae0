#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/cli/SingleInstance.h"
#include "platform/machine/RunningApp.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

// What the pgrep double answers for each name it is asked about.
struct Answer {
    std::string vantoroLines;
    int vantoroStatus = 1;
    std::string transportLines;
    int transportStatus = 1;
};

struct ExclusiveCase {
    const char* name;
    Answer answer;
    ExclusiveProcessAnswer expected;
};

class SingleInstanceTest : public VantoroTest {
protected:
    // A stand-in for pgrep that prints fixed lines per process name.
    std::filesystem::path pgrepDouble(const Answer& answer) {
        const auto path = home() / "pgrep";
        std::ofstream script(path);
        script << "#!/bin/sh\n"
               << "[ \"$1\" = -x ] || exit 3\n"
               << "case \"$2\" in\n"
               << "  VantoroMac) printf '" << answer.vantoroLines << "'; exit " << answer.vantoroStatus << ";;\n"
               << "  mac-transport) printf '" << answer.transportLines << "'; exit " << answer.transportStatus << ";;\n"
               << "esac\nexit 3\n";
        script.close();
        chmod(path.c_str(), 0700);
        return path;
    }
};

// Only a search that found another process is another instance; a search
// that failed or answered what names no process is a failed search.
TEST_F(SingleInstanceTest, TheExclusiveCheckAcceptsOnlyThisProcessAndTellsAFailedSearchApart) {
    using enum ExclusiveProcessAnswer;
    const std::string self = std::to_string(getpid());
    const std::string other = std::to_string(getpid() + 1);
    const std::vector<ExclusiveCase> cases = {
        {"nothing found", {"", 1, "", 1}, alone},
        {"only this process", {self + "\\n", 0, "", 1}, alone},
        {"blank lines pass", {"\\n" + self + "\\n\\n", 0, "", 1}, alone},
        {"another Vantoro", {self + "\\n" + other + "\\n", 0, "", 1}, anotherInstance},
        {"a transport helper", {"", 1, other + "\\n", 0}, anotherInstance},
        {"this process named as the helper", {"", 1, self + "\\n", 0}, anotherInstance},
        {"not a number", {"12a\\n", 0, "", 1}, searchFailed},
        {"another process beside a line that is not one", {other + "\\nx\\n", 0, "", 1}, searchFailed},
        {"pgrep failed", {"", 2, "", 1}, searchFailed},
        {"a helper check that failed", {"", 1, "", 3}, searchFailed},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        EXPECT_EQ(cli::SingleInstance::exclusiveProcessCheck(pgrepDouble(one.answer)), one.expected);
    }
}

TEST_F(SingleInstanceTest, APgrepThatCannotStartIsAFailedSearch) {
    EXPECT_EQ(cli::SingleInstance::exclusiveProcessCheck(home() / "missing-pgrep"), ExclusiveProcessAnswer::searchFailed);
}

TEST_F(SingleInstanceTest, AnotherApplicationWithTheBundleIdentifierRefusesBothChecks) {
    const auto pgrep = pgrepDouble({});
    EXPECT_TRUE(cli::SingleInstance::runningInstanceAlone());
    simulatedMac().transact(
        [](sim::SimState& state) { state.addApp(sim::RunningApp{.bundleIdentifier = "com.example.Other", .name = "Other"}); });
    EXPECT_TRUE(cli::SingleInstance::runningInstanceAlone());
    simulatedMac().transact(
        [](sim::SimState& state) { state.addApp(sim::RunningApp{.bundleIdentifier = "com.vantoro.mac", .name = "Vantoro"}); });
    EXPECT_FALSE(cli::SingleInstance::runningInstanceAlone());
    EXPECT_EQ(cli::SingleInstance::exclusiveProcessCheck(pgrep), ExclusiveProcessAnswer::anotherInstance);
}

}  // namespace
}  // namespace vantoro::testing
