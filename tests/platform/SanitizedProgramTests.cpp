// What a program of the sanitized build checks with nothing in its
// environment, as a test program run by hand, a plain ctest or a child whose
// environment a test cleared would run: the options and the leak suppressions
// it carries built in (cmake/SanitizedProgram.cmake).

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTORO_ADDRESS_SANITIZER
#endif
#endif
#if defined(VANTORO_ADDRESS_SANITIZER) || defined(__SANITIZE_ADDRESS__)

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>

#include "tests/support/BuildPaths.h"

namespace {

struct ChildEnd {
    std::string how;
    std::string err;
};

// Runs tests/doubles/leak-child in `mode` with an empty environment.
ChildEnd runLeakChild(const char* mode) {
    QProcess child;
    child.setProcessEnvironment(QProcessEnvironment());
    child.start(QString::fromStdString(vantoro::testing::testBinaryDir() + "/tests/doubles/leak-child"), {mode});
    if (!child.waitForFinished(120'000)) return {"no end", ""};
    const std::string how = child.exitStatus() == QProcess::CrashExit ? "signal " : "exit ";
    return {how + std::to_string(child.exitCode()), child.readAllStandardError().toStdString()};
}

TEST(SanitizedProgramTest, ChecksWithItsOwnOptionsAndSuppressionsInAnEmptyEnvironment) {
    const struct {
        const char* mode;
        const char* how;
        std::vector<std::string> reported;
        std::vector<std::string> notReported;
    } cases[] = {
        // A leak aborts the program (SIGABRT) rather than ending it with the
        // leak check's own status.
        {"in-main", "signal 6", {"LeakSanitizer: detected memory leaks", "24 byte(s) leaked"}, {}},
        // Checked as main returns, what a static still holds is no leak,
        // whatever its destructor does after.
        {"at-exit", "exit 0", {}, {"LeakSanitizer"}},
        {"in-fontconfig", "exit 0", {"Suppressions used:", "libfontconfig"}, {"detected memory leaks"}},
        // An undefined behaviour's report shows where it happened.
        {"undefined", "signal 6", {"runtime error: signed integer overflow", "#0 "}, {}},
    };
    for (const auto& row : cases) {
        const ChildEnd end = runLeakChild(row.mode);
        EXPECT_EQ(end.how, row.how) << row.mode << ":\n" << end.err;
        for (const std::string& text : row.reported) {
            EXPECT_NE(end.err.find(text), std::string::npos) << row.mode << " does not report \"" << text << "\":\n" << end.err;
        }
        for (const std::string& text : row.notReported) {
            EXPECT_EQ(end.err.find(text), std::string::npos) << row.mode << " reports \"" << text << "\":\n" << end.err;
        }
    }
}

}  // namespace

#endif
