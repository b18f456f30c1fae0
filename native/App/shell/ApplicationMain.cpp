#include "native/App/shell/ApplicationMain.h"

#include <cstdlib>

#include <QApplication>
#include <QTimer>

#include "native/App/pairing/BuiltInWebsite.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/QuitSignal.h"
#include "native/App/shell/base/SharedApplication.h"
#include "platform/mac/OwnApplication.h"

namespace vantoro::shell {
namespace {

bool displayAvailable() { return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

QtMessageHandler offscreenPassOn = nullptr;

// The offscreen platform, chosen here when there is no display, has no tray
// host and no window stacking, and says so at every start: that the status
// item's tray window cannot be followed and that the window cannot be
// raised. Both are what running without a display means, no fault; every
// other message passes on.
void dropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message == u"QObject::connect: No such signal QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)" ||
        message == u"This plugin does not support raise()") {
        return;
    }
    if (offscreenPassOn) offscreenPassOn(type, context, message);
}

}  // namespace

int runApplication(int& argc, char** argv) {
    if (!displayAvailable()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        offscreenPassOn = qInstallMessageHandler(dropOffscreenNotices);
    }
    QApplication application(argc, argv);
    // Closing the window leaves the status item; only quitting ends the application.
    application.setQuitOnLastWindowClosed(false);
    // Only a build made with its tests trusts anything but the system's authorities.
    BuiltInWebsite::trustTestAuthority();
    QuitSignal quitSignal;
    SharedApplication shared([] { QCoreApplication::exit(0); });
    AppDelegate delegate(shared, ShellServices::forApplication(&quitSignal));
    shared.setDelegate(&delegate);
    // A regular application of the workspace from here on, so that a second
    // instance, and the launch repair of one, can tell this one runs.
    platform::OwnApplication::launch(platform::ActivationPolicy::regular);
    QTimer::singleShot(0, &application, [&shared] { shared.finishLaunching(); });
    application.exec();
    return 0;
}

}  // namespace vantoro::shell
