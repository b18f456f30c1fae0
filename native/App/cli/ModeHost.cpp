#include "native/App/cli/ModeHost.h"

#include <cstdio>
#include <exception>
#include <thread>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace vantoro::cli::ModeHost {
namespace {

int failedBody(const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}

QCoro::Task<void> runAndExit(ModeBody body) {
    int status = 1;
    try {
        status = co_await body();
    } catch (const std::exception& error) {
        status = failedBody(error);
    } catch (...) {
        // An error of no standard kind still ends the mode, never its loop's wait.
        std::fprintf(stderr, "The mode ended with an unknown error.\n");
    }
    std::fflush(stdout);
    QCoreApplication::exit(status);
}

// A main-thread task does not begin before the loop does.
int runOnMainLoop(int& argc, char** argv, ModeBody body) {
    QCoreApplication application(argc, argv);
    QTimer::singleShot(0, &application, [body = std::move(body)] { runAndExit(body); });
    return application.exec();
}

}  // namespace

int prohibitedApplication(int& argc, char** argv, ModeBody body) { return runOnMainLoop(argc, argv, std::move(body)); }

int runLoop(int& argc, char** argv, ModeBody body) { return runOnMainLoop(argc, argv, std::move(body)); }

int dispatchMain(int& argc, char** argv, BlockingModeBody body) {
    QCoreApplication mainQueue(argc, argv);
    std::thread worker([&mainQueue, body = std::move(body)] {
        int status = 1;
        try {
            status = body();
        } catch (const std::exception& error) {
            status = failedBody(error);
        }
        std::fflush(stdout);
        QMetaObject::invokeMethod(
            &mainQueue, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    });
    const int status = mainQueue.exec();
    worker.join();
    return status;
}

}  // namespace vantoro::cli::ModeHost
