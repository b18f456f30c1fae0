// What the update flow asks of the delegate: the pairing, the session and the quit.

#include <QMetaObject>

#include "native/App/shell/AppDelegate.h"

namespace vantoro::shell {

std::string AppDelegate::typedWebsite() const { return mainWindow_.websiteText().toStdString(); }

std::optional<std::string> AppDelegate::connectedBrowser() const {
    if (session_.activeSession().empty()) return std::nullopt;
    return browserLabel();
}

void AppDelegate::endSessionForRequiredUpdate() {
    failSession({updateBeforeConnectingText, SessionFailureReason::other, std::nullopt, std::nullopt, SessionFailure::Retry::no,
                 SessionFailure::Wording::plain});
}

void AppDelegate::quitForInstall() {
    closeAttachedSheet();
    QMetaObject::invokeMethod(
        this, [this] { application_.terminate(); }, Qt::QueuedConnection);
}

}  // namespace vantoro::shell
