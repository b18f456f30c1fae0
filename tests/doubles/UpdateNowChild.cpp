// The application as the owner leaves it before an update: the delegate with
// the application's own services over the saved pairing, access turned on.
// Once access is ready it checks for updates and presses "Update now" for
// the owner. An install that hands over ends this process through the quit
// path (exit 0), so the installer the update starts sees its parent go.
//
// Usage: update-now-child (no arguments). Exits 3 when the update ends
// without quitting, printing the banner, and 4 when access never became ready.
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QCoro/QCoroTask>

#include "native/App/pairing/BuiltInWebsite.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/QuitSignal.h"
#include "native/App/shell/base/SharedApplication.h"

using namespace vantoro;

namespace {

constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr auto kAccessLimit = std::chrono::seconds(60);
// A finished install asks to quit in a queued turn, and the quit path then
// stops the capture: only a program still running well after that failed.
constexpr auto kQuitLimit = std::chrono::seconds(30);

QCoro::Task<void> checkAndUpdate(shell::AppDelegate& delegate) {
    auto check = delegate.updates().refresh(false);
    co_await check;
    delegate.updates().updateNow();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    BuiltInWebsite::trustTestAuthority();
    shell::QuitSignal quitSignal;
    shell::SharedApplication shared([] { QCoreApplication::exit(0); });
    auto services = shell::ShellServices::forApplication(&quitSignal);
    // This program stands for one moment of the application: nothing relaunches it.
    services.selfRepair = nullptr;
    services.updateChecks = shell::ShellServices::UpdateChecks::onRequest;
    shell::AppDelegate delegate(shared, std::move(services));
    shared.setDelegate(&delegate);

    std::optional<QCoro::Task<void>> update;
    std::optional<std::chrono::steady_clock::time_point> updateEnded;
    const auto giveUp = std::chrono::steady_clock::now() + kAccessLimit;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!update) {
            if (delegate.state().phase == "ready") {
                update.emplace(checkAndUpdate(delegate));
            } else if (std::chrono::steady_clock::now() > giveUp) {
                std::fprintf(stderr, "update-now-child: access is %s\n", delegate.state().phase.c_str());
                QCoreApplication::exit(4);
            }
            return;
        }
        const auto& task = delegate.updates().task();
        if (!updateEnded && update->isReady() && task && task->isFinished()) updateEnded = std::chrono::steady_clock::now();
        if (updateEnded && std::chrono::steady_clock::now() - *updateEnded > kQuitLimit) {
            std::fprintf(stderr, "update-now-child: %s\n",
                         delegate.mainWindow().controls().updateBannerText->text().toStdString().c_str());
            QCoreApplication::exit(3);
        }
    });
    QTimer::singleShot(0, &application, [&] {
        shared.finishLaunching();
        delegate.enable();
        poll.start(kPoll);
    });
    return application.exec();
}
