#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <thread>

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/LeftoverCheck.h"
#include "tests/support/SkippedCaseLog.h"

namespace {

std::size_t threadCount() {
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/self/task", error);
    return error ? 1 : static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator{}));
}

// The leak check runs at exit, after the statics. A QThread joined by a
// static's destructor (the D-Bus connection manager's, the keychain's) is
// still leaving when wait() returns: it releases its thread data only on its
// way out, through a key Qt deletes later in the exit. Lost, that data would
// be reported as a leak. Registered at the start of main, this runs after
// those destructors (registered later) and before the Qt libraries' own exit
// work (registered when they loaded), and lets threads already leaving go.
void letLeavingThreadsGo() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kQuiet = std::chrono::milliseconds(200);
    const auto giveUp = Clock::now() + std::chrono::seconds(2);
    std::size_t count = threadCount();
    auto unchangedSince = Clock::now();
    while (count > 1 && Clock::now() - unchangedSince < kQuiet && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::size_t now = threadCount();
        if (now != count) {
            count = now;
            unchangedSince = Clock::now();
        }
    }
}

}  // namespace

// Every suite runs inside one Qt application on the offscreen platform, so
// timers, queued calls and coroutines behave as in the application.
int main(int argc, char** argv) {
    std::atexit(letLeavingThreadsGo);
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
