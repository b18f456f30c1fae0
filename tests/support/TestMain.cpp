#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/LeftoverCheck.h"
#include "tests/support/SkippedCaseLog.h"

// Every suite runs inside one Qt application on the offscreen platform, so
// timers, queued calls and coroutines behave as in the application.
int main(int argc, char** argv) {
    // Orphans of the processes a case starts come to this program instead of
    // init, so the leftover check still sees them in the program's tree.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("cannot adopt the orphans of the test's processes");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    auto* skips = new vantoro::testing::SkippedCaseLog;
    // The listener list owns and deletes both. Appended last, the leftover
    // check sees each case's end before the result printers do.
    ::testing::UnitTest::GetInstance()->listeners().Append(skips);
    ::testing::UnitTest::GetInstance()->listeners().Append(new vantoro::testing::LeftoverCheck());
    const int status = RUN_ALL_TESTS();
    return status == 0 && !skips->everySkipRecorded() ? 1 : status;
}
