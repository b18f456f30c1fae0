// window-shot OUTPUT.png
//
// Launches the application's delegate on whatever display Qt is given (the
// test gives it an X server of its own), lets the main window settle on the
// screen, then reads the window's pixels back from the display server and
// writes them to OUTPUT.png. Exits 0 when written, 1 when there was no window
// or the picture could not be taken or saved, 2 on bad arguments.
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/SharedApplication.h"

using namespace vantoro;

namespace {

void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-shot OUTPUT.png\n");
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
    const QPixmap picture = screen ? screen->grabWindow(window->winId()) : QPixmap();
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) return 1;
    std::printf("%dx%d\n", picture.width(), picture.height());
    return 0;
}
