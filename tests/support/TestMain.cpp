#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/LeftoverCheck.h"
#include "tests/support/NetworkLog.h"
#include "tests/support/OutsideHomeCheck.h"
#include "tests/support/OutsideNetworkCheck.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/SkippedCaseLog.h"

namespace {

// Runs every case inside one Qt application on the offscreen platform, so
// timers, queued calls and coroutines behave as in the application.
int runCases(int argc, char** argv, const vantoro::testing::ProgramHome& home, vantoro::testing::NetworkLog& network) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    auto* skips = new vantoro::testing::SkippedCaseLog;
    // The listener list owns and deletes them. Appended last, the checks see
    // each case's end before the result printers do.
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(skips);
    listeners.Append(new vantoro::testing::LeftoverCheck());
    listeners.Append(new vantoro::testing::OutsideHomeCheck(home));
    listeners.Append(new vantoro::testing::OutsideNetworkCheck(network));
    const int status = RUN_ALL_TESTS();
    return status == 0 && !skips->everySkipRecorded() ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
    // Orphans of the processes a case starts come to this program instead of
    // init, so the leftover check still sees them in the program's tree.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("cannot adopt the orphans of the test's processes");
        return 1;
    }
    // Before anything can read HOME: no case, fixture or library of this
    // program ever sees the user's own home.
    const vantoro::testing::ProgramHome home;
    // Before anything can look up a name or start a process.
    vantoro::testing::NetworkLog network;
    int status = runCases(argc, argv, home, network);
    // What the application's end or the last case's stragglers wrote.
    if (const std::string left = home.takeLeft(); !left.empty()) {
        std::fprintf(stderr, "Something wrote [%s] in the test program's home \"%s\" after its last case\n", left.c_str(),
                     home.path().c_str());
        status = 1;
    }
    for (const std::string& line : network.takeNew()) {
        std::fprintf(stderr, "Something reached outside the machine after the test program's last case: %s\n", line.c_str());
        status = 1;
    }
    return status;
}
