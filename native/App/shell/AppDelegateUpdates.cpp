// What the update flow asks of the delegate: the website typed in the window and the quit.

#include <QMetaObject>

#include "native/App/shell/AppDelegate.h"

namespace vantoro::shell {

std::string AppDelegate::typedWebsite() const { return mainWindow_.websiteText().toStdString(); }

void AppDelegate::quitForInstall() {
    closeAttachedSheet();
    QMetaObject::invokeMethod(
        this, [this] { application_.terminate(); }, Qt::QueuedConnection);
}

}  // namespace vantoro::shell
