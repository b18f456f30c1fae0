#include "native/App/shell/window/StatusItem.h"

#include <QCursor>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>

namespace vantoro::shell {
namespace {

// An 18-point laptop: a screen above a wider base; the access dot sits at
// the right, a little below the middle. The panel's colour is unknown here
// (no template image for it to recolour), so the lines are white inside a
// dark edge: the white stands out on a dark panel, the edge on a light one.
QIcon laptopImage(bool accessIndicator) {
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QPen& pen : {QPen(QColor(31, 31, 31), 3.0), QPen(Qt::white, 1.4)}) {
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(3.5, 3.5, 11, 8), 1.2, 1.2);
        painter.drawLine(QPointF(1, 14), QPointF(17, 14));
    }
    if (accessIndicator) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(52, 199, 89));
        painter.drawRoundedRect(QRectF(11, 10.5, 5, 5), 2.5, 2.5);
    }
    return QIcon(pixmap);
}

}  // namespace

StatusItem::StatusItem(QAction& menuStatus, QAction& menuAccess, Actions actions)
    : menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
    menuStatus.setEnabled(false);
    menu_->addAction(&menuStatus);
    menu_->addSeparator();
    QObject::connect(menu_->addAction("Show Brasko"), &QAction::triggered, [show = actions.show] { show(); });
    menu_->addAction(&menuAccess);
    QAction* quit = menu_->addAction("Quit");
    quit->setShortcut(QKeySequence("q"));
    QObject::connect(quit, &QAction::triggered, [quit = actions.quit] { quit(); });
    icon_->setIcon(laptopImage(false));
    icon_->setToolTip("Vantoro");
    icon_->setContextMenu(menu_.get());
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) showStatusMenu();
    });
    icon_->show();
}

void StatusItem::setAccessIndicator(bool visible) {
    if (visible == indicator_) return;
    indicator_ = visible;
    icon_->setIcon(laptopImage(visible));
}

void StatusItem::showStatusMenu() { menu_->popup(QCursor::pos()); }

}  // namespace vantoro::shell
