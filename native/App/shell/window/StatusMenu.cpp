#include "native/App/shell/window/StatusMenu.h"

#include "native/App/shell/window/LiteralText.h"

namespace vantoro::shell {

StatusMenu::StatusMenu(std::function<void()> toggleAccess)
    : status_(std::make_unique<QAction>("Access off")), access_(std::make_unique<QAction>("Start remote access")) {
    QObject::connect(access_.get(), &QAction::triggered, access_.get(), std::move(toggleAccess));
}

void StatusMenu::buildItem(StatusItem::Actions actions) {
    item_ = std::make_unique<StatusItem>(*status_, *access_, std::move(actions));
}

void StatusMenu::refresh(const Reading& reading) {
    status_->setText(literalText(reading.accessOn ? "Access on · " + reading.heading : QString("Access off")));
    access_->setText(reading.accessOn ? "Stop remote access" : "Start remote access");
    access_->setEnabled(reading.accessOn || reading.startable);
    if (!item_) return;
    item_->setAccessIndicator(reading.accessOn);
    item_->icon().setToolTip("Vantoro · " + status_->text());
}

void StatusMenu::showMenu() {
    if (item_) item_->showStatusMenu();
}

}  // namespace vantoro::shell
