#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

// Every suite runs inside one Qt application on the offscreen platform, so
// timers, queued calls and coroutines behave as in the application.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
