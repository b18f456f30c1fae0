#include "native/App/shell/window/WindowControls.h"

#include "native/App/shell/window/PlainLabel.h"

namespace vantoro::shell {

WindowControls::WindowControls()
    : permissionStatus(label("", true)),
      pairingWebsite(std::make_unique<QLineEdit>()),
      code(std::make_unique<QLineEdit>()),
      approvedRows(std::make_unique<QWidget>()),
      screenPermission(label("", false)),
      controlPermission(label("", false)),
      connectQR(std::make_unique<QrCodeView>()),
      connectLink(label("", false)),
      connectCode(label("", false)),
      connectCountdown(label("", false)),
      connectStatus(label("", true)),
      updateBannerText(label("", true)),
      nativeSpacesFeedback(label(nativeSpacesText, true)),
      diagnosticFeedback(label(diagnosticText, true)) {
    approvedRowsLayout = new QVBoxLayout(approvedRows.get());
    approvedRowsLayout->setContentsMargins(0, 0, 0, 0);
    approvedRowsLayout->setSpacing(8);
}

}  // namespace vantoro::shell
