#include "native/App/shell/window/RouteSheetPanel.h"

#include "platform/files/UserDefaults.h"

namespace vantoro::shell {

RouteSheetPanel::RouteSheetPanel(QWidget* window)
    : QDialog(window, Qt::Sheet), choice(ConnectionRoute::current(platform::UserDefaults::standard())) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle("Connection route");
}

}  // namespace vantoro::shell
