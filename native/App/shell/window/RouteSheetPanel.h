#pragma once

#include <vector>

#include <QDialog>
#include <QPointer>
#include <QRadioButton>

#include "native/App/access/ConnectionRoute.h"

namespace vantoro::shell {

// The connection-route sheet: a window-modal panel on the main window whose
// selection (`choice`) is its own copy of the stored route until Done.
class RouteSheetPanel : public QDialog {
    Q_OBJECT
public:
    explicit RouteSheetPanel(QWidget* window);

    ConnectionRoute choice;
    // One radio button per route, in the routes' order.
    std::vector<QPointer<QRadioButton>> radios;
};

}  // namespace vantoro::shell
