#pragma once

#include <functional>
#include <memory>

#include <QAction>
#include <QString>

#include "native/App/shell/window/StatusItem.h"

namespace vantoro::shell {

// The status item and the two menu items the delegate keeps in line with
// access: the status line and the Start/Stop item, which exist from the
// delegate's construction, and the status item that shows them, built at
// launch. Main thread only.
class StatusMenu {
public:
    // What the refresh shows.
    struct Reading {
        bool accessOn = false;
        // The window's heading, which the status line repeats while access is on.
        QString heading;
        // The window's Start button is absent or enabled.
        bool startable = false;
    };

    // `toggleAccess` runs when the Start/Stop item is chosen.
    explicit StatusMenu(std::function<void()> toggleAccess);

    // Builds the status item; `actions` run for its Show and Quit items.
    void buildItem(StatusItem::Actions actions);
    void refresh(const Reading& reading);
    // Presents the status item's menu, once there is one.
    void showMenu();

    const QAction& status() const { return *status_; }
    const QAction& access() const { return *access_; }
    StatusItem* item() const { return item_.get(); }

private:
    std::unique_ptr<QAction> status_;
    std::unique_ptr<QAction> access_;
    std::unique_ptr<StatusItem> item_;
};

}  // namespace vantoro::shell
