// window-shot WINDOW.png [APPROVAL.png]
//
// Launches the application's delegate on whatever display Qt is given (the
// test gives it an X server of its own), lets the main window settle on the
// screen, then reads the window's pixels back from the display server and
// writes them to WINDOW.png. With APPROVAL.png it then asks the pairing
// approval's question in the application's own message box over the window
// and writes what the screen shows of that box. Exits 0 when written, 1 when
// there was no window or a picture could not be taken or saved, 2 on bad
// arguments.
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/SharedApplication.h"
#include "native/App/shell/window/AlertPresenter.h"

using namespace vantoro;

namespace {

void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(const QPixmap& picture, const char* path) {
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(path), "PNG")) return false;
    std::printf("%dx%d\n", picture.width(), picture.height());
    return true;
}

// The screen's pixels where `widget` is: what a person sees of it, drawn or not.
QPixmap screenAt(const QWidget& widget) {
    QScreen* screen = widget.screen();
    const QRect area = widget.frameGeometry();
    return screen ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()) : QPixmap();
}

// The question the owner answers when a phone's approval arrives, with the
// wording of a first pairing, photographed while it waits for its answer.
bool photographApproval(QWidget& window, const char* path) {
    bool saved = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        settle(1500);
        saved = save(screenAt(*box), path);
        box->close();
    });
    const shell::Alert question{"Allow owner@example.com to control this Mac?",
                                "Owner's phone · fingerprint 0123456789abcdef\n\nOnly approve if this is your own phone, "
                                "tablet or computer. Approving turns on remote access; you can stop it at any time.",
                                {"Approve pairing", "Cancel"}};
    shell::AlertPresenter::messageBox()->choosesFirst(&window, question);
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: window-shot WINDOW.png [APPROVAL.png]\n");
        return 2;
    }
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    shell::SharedApplication shared([] {});
    shell::AppDelegate delegate(shared, shell::ShellServices::forApplication(nullptr));
    shared.setDelegate(&delegate);
    shared.finishLaunching();
    QWidget* window = delegate.window();
    if (!window || !window->isVisible() || !window->windowHandle()) return 1;
    settle(1500);
    QScreen* screen = window->windowHandle()->screen();
    if (!save(screen ? screen->grabWindow(window->winId()) : QPixmap(), argv[1])) return 1;
    if (argc == 3 && !photographApproval(*window, argv[2])) return 1;
    return 0;
}
