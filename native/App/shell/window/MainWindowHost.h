#pragma once

class QAbstractButton;
class QCheckBox;
class QWidget;

namespace vantoro::shell {

// What the main window's controls ask of the application: each button's
// action, and the two parts of the window other collaborators make. The
// window holds no state these actions change; the host refreshes it after.
// Main thread only.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;

    // The menu bar's Quit.
    virtual void quit() = 0;
    // The header and the permission card.
    virtual void logOut() = 0;
    virtual void openScreenRecordingSettings() = 0;
    virtual void reopenApp() = 0;
    virtual void openAccessibilitySettings() = 0;
    // The connect and pairing cards.
    virtual void cancelPairNewDevice() = 0;
    virtual void pair() = 0;
    virtual void openPairingWebsite() = 0;
    // The remote control and approved devices cards.
    virtual void enable() = 0;
    virtual void stop() = 0;
    virtual void permissions() = 0;
    virtual void pairNewDevice() = 0;
    virtual void forget() = 0;
    // A row's Remove button.
    virtual void removeApprovedRow(const QAbstractButton& sender) = 0;
    virtual void toggleAdvanced() = 0;
    // The advanced cards.
    virtual void loginItem(QAbstractButton& sender) = 0;
    virtual void openViewer() = 0;
    virtual void checkForUpdates() = 0;
    virtual void updateNow() = 0;
    virtual void restoreNativeSpaces() = 0;
    virtual void reviewNativeDesktopCreation() = 0;
    virtual void toggleLocalDiagnostics(QCheckBox* sender) = 0;
    virtual void saveDiagnostics() = 0;
    // The footer's connection-route link.
    virtual void showConnectionRoute() = 0;
    // The Local Network card, made by its own owner.
    virtual QWidget* makeLocalNetworkCard() = 0;
};

}  // namespace vantoro::shell
