#pragma once

#include "native/App/shell/window/AlertPresenter.h"

class QWidget;

namespace vantoro::shell {

// The main window as several owners use it: the parent of their sheets and
// alerts and whether one is attached, the question put to the owner, and a
// refresh once their state changed. Each owner's own host adds what only it asks. Main thread only.
class OwnerWindow {
public:
    virtual ~OwnerWindow() = default;

    // The main window; none before it is built.
    virtual QWidget* sheetParent() const = 0;
    // A sheet is attached to the main window.
    virtual bool sheetAttached() const = 0;
    // True when the owner chose the alert's first button.
    virtual bool confirm(const Alert& alert) = 0;
    // The window, the status item and its menu are brought in line with the state.
    virtual void refreshWindow() = 0;
};

}  // namespace vantoro::shell
