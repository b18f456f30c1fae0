#pragma once

#include <functional>
#include <memory>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace vantoro::shell {

// The status-bar item, a tray icon: a laptop image with a small green dot
// while access is on, and its five-item menu (status line, separator, "Show
// Brasko", the access item, "Quit" on "q"). The status and access items are
// the delegate's own, so that refreshing them needs no status item.
class StatusItem {
public:
    struct Actions {
        std::function<void()> show;
        std::function<void()> quit;
    };

    StatusItem(QAction& menuStatus, QAction& menuAccess, Actions actions);

    QSystemTrayIcon& icon() { return *icon_; }
    QMenu& menu() { return *menu_; }
    // Shows or hides the green access dot.
    void setAccessIndicator(bool visible);
    bool accessIndicatorVisible() const { return indicator_; }
    // Presents the menu where the pointer is, as a click on the item does.
    void showStatusMenu();

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool indicator_ = false;
};

}  // namespace vantoro::shell
