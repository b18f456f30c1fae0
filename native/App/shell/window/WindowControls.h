#pragma once

#include <memory>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "native/App/shell/window/QrCodeView.h"

namespace vantoro::shell {

// The main window's controls beyond the heading and status lines: those the
// delegate creates with itself (owned here until the window adopts them) and
// those the window's build creates (owned by the window, watched here).
// Main thread only.
struct WindowControls {
    static constexpr const char* nativeSpacesText =
        "Use existing desktops and fullscreen apps. Swipe to switch native desktops. Automatic window arrangement is "
        "unavailable in this version.";
    static constexpr const char* diagnosticText =
        "On by default. Numeric failure reports are sent to Vantoro support for debugging and admin alerts. No images, "
        "typed text, clipboard or credentials are included. Reports wait locally if delivery is unavailable.";

    WindowControls();

    std::unique_ptr<QLabel> permissionStatus;
    std::unique_ptr<QLineEdit> pairingWebsite;
    std::unique_ptr<QLineEdit> code;
    std::unique_ptr<QWidget> approvedRows;
    QVBoxLayout* approvedRowsLayout = nullptr;
    std::unique_ptr<QLabel> screenPermission;
    std::unique_ptr<QLabel> controlPermission;
    std::unique_ptr<QrCodeView> connectQR;
    std::unique_ptr<QLabel> connectLink;
    std::unique_ptr<QLabel> connectCode;
    std::unique_ptr<QLabel> connectCountdown;
    std::unique_ptr<QLabel> connectStatus;
    std::unique_ptr<QLabel> updateBannerText;
    std::unique_ptr<QLabel> nativeSpacesFeedback;
    std::unique_ptr<QLabel> diagnosticFeedback;

    QPointer<QWidget> cardStack;
    QPointer<QWidget> permissionCard;
    QPointer<QWidget> connectCard;
    QPointer<QWidget> setupCard;
    QPointer<QWidget> remoteCard;
    QPointer<QWidget> approvedCard;
    QPointer<QWidget> updateBanner;
    QPointer<QWidget> localNetworkCard;
    std::vector<QPointer<QWidget>> laterCards;
    std::vector<QPointer<QWidget>> advancedCards;

    QPointer<QPushButton> logOutButton;
    QPointer<QPushButton> screenButton;
    QPointer<QPushButton> controlButton;
    QPointer<QPushButton> reopenButton;
    QPointer<QPushButton> connectCancelButton;
    QPointer<QPushButton> enableButton;
    QPointer<QPushButton> stopButton;
    QPointer<QPushButton> pairButton;
    QPointer<QPushButton> pairNewButton;
    QPointer<QPushButton> forgetButton;
    QPointer<QPushButton> advancedButton;
    QPointer<QPushButton> updateButton;
    QPointer<QPushButton> updateNowButton;
    QPointer<QPushButton> restoreDesktopsButton;
    QPointer<QPushButton> reviewDesktopCreationButton;
    QPointer<QPushButton> diagnosticSaveButton;
    QPointer<QPushButton> tailscaleLink;
    QPointer<QCheckBox> diagnosticToggle;
    QPointer<QCheckBox> loginCheckBox;
};

}  // namespace vantoro::shell
