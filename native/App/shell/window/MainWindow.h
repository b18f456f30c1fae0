#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QWidget>

#include "native/App/access/ConnectionRoute.h"
#include "native/App/shell/window/DiagnosticsView.h"
#include "native/App/shell/window/MainWindowHost.h"
#include "native/App/shell/window/MainWindowState.h"
#include "native/App/shell/window/UpdateView.h"
#include "native/App/shell/window/WindowControls.h"

class QDialog;
class QImage;
class QVBoxLayout;

namespace vantoro::shell {

// The main window: its widgets, from the delegate's construction on (the
// status lines are written before the window exists), the window and its
// cards, built once at launch, whether the advanced cards are shown, and the
// drawing of the state the host reads for it. Its controls' actions go to the
// host. It is the only code that writes its widgets: the flows change the
// state it draws, or tell it what the owner is to see through the methods
// below, each named for what the owner sees. Main thread only.
class MainWindow : public UpdateView, public DiagnosticsView {
public:
    explicit MainWindow(MainWindowHost& host);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The application menu bar (Vantoro's Quit, and the Edit items sent to
    // the focused text control), which the window adopts when it is built.
    void buildMenuBar();
    // Builds the window around the menu bar and the widgets; once, at launch.
    void build();
    // Brings the window to the front, restored if minimized, and activates it.
    void show();

    // None before the build.
    QWidget* window() const { return window_.get(); }
    QMenuBar* menuBar() const { return menuBar_.get(); }
    // The sheet on the window, if one is attached.
    QDialog* attachedSheet() const;
    // The window is shown (and so its permission lines are watched).
    bool visible() const { return window_ && window_->isVisible(); }

    // The refresh's drawing; none changes the host's state. The native
    // desktop and diagnostic save buttons:
    void refreshTools(const MainWindowState::Tools& tools);
    // The permission line, the pairing line, the approved rows, the heading
    // and the access buttons, in that order.
    void refresh(const MainWindowState& state);
    // The setup steps are drawn in three parts, so that the host's own steps
    // (the status line, the Local Network step) keep their place between them.
    void refreshPermissionSteps(const MainWindowState::Steps& steps);
    void refreshSetupCards(const MainWindowState::Steps& steps);
    void refreshAdvancedSteps(const MainWindowState::Steps& steps);
    // Adds the account lines to the pairing line drawn by `refresh`.
    void refreshAccountLines(const MainWindowState::Account& account);
    // The cards exist: the window has been built.
    bool hasCards() const { return controls_.cardStack; }

    void toggleAdvanced() { showAdvanced_ = !showAdvanced_; }

    // The status line under the heading, and the heading the last refresh drew.
    void showStatus(const QString& text);
    QString statusText() const;
    QString headingText() const;
    // Start takes a press: it is enabled, or the window is not built yet.
    bool startOffered() const;
    // The pairing card's feedback line.
    void showPairingFeedback(const QString& text);
    QString pairingFeedbackText() const;
    // The current connection's website address.
    void showWebsite(const QString& address);
    QString websiteText() const;
    // The pairing card's website and setup link fields.
    void showPairingWebsite(const QString& address);
    QString pairingWebsiteText() const;
    void showSetupLink(const QString& link);
    QString setupLinkText() const;
    void clearSetupLink();
    // The connect card's code: the QR image of its address (a null image
    // shows none), the address without its scheme and the code.
    void showConnectCode(const QImage& qr, const QString& address, const QString& code);
    // Clears the code, its address, its image and its countdown.
    void clearConnectCode();
    void showConnectCountdown(const QString& text);
    void showConnectStatus(const QString& text);
    // The "Native desktops" card's feedback line.
    void showDesktopFeedback(const QString& text);
    // The footer's connection-route link: it marks a route other than any network.
    void showConnectionRoute(const ConnectionRoute& route);

    // What the update flow shows.
    void showUpdateLine(const std::string& text) override;
    void showUpdateOffer(const Offer& offer) override;
    void showUpdateProgress(const std::string& text) override;
    void allowUpdateActions(Actions actions) override;
    // What the diagnostics show.
    void showDiagnosticFeedback(const char* text) override;
    bool diagnosticsChosen() const override;

    // The widgets, for tests that find and press them; the application writes them only through the methods above.

    QLabel& heading() { return *heading_; }
    const QLabel& heading() const { return *heading_; }
    QLabel& status() { return *status_; }
    const QLabel& status() const { return *status_; }
    QLabel& paired() { return *paired_; }
    const QLabel& paired() const { return *paired_; }
    QLabel& pairFeedback() { return *pairFeedback_; }
    const QLabel& pairFeedback() const { return *pairFeedback_; }
    QLineEdit& endpoint() { return *endpoint_; }
    const QLineEdit& endpoint() const { return *endpoint_; }
    QLabel& updateStatus() { return *updateStatus_; }
    const QLabel& updateStatus() const { return *updateStatus_; }
    WindowControls& controls() { return controls_; }
    const WindowControls& controls() const { return controls_; }

private:
    QWidget* buildCardColumn();
    QWidget* makeHeaderRow();
    QWidget* makePermissionCard();
    QWidget* makeConnectCard();
    QWidget* makePairingCard();
    QWidget* makeRemoteCard();
    QWidget* makeApprovedCard();
    QWidget* makeAdvancedCards(QVBoxLayout& column);
    void refreshPairingLine(const std::optional<MainWindowState::Pairing>& pairing);
    void refreshApprovedRows(const std::vector<ApprovedRow>& rows);
    void refreshHeading(const MainWindowState& state);
    void refreshAccessButtons(const MainWindowState& state);

    MainWindowHost& host_;
    // The window is declared before the controls it adopts, so it is destroyed after them.
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<QMenuBar> menuBar_;
    std::unique_ptr<QLabel> heading_;
    std::unique_ptr<QLabel> status_;
    std::unique_ptr<QLabel> paired_;
    std::unique_ptr<QLabel> pairFeedback_;
    std::unique_ptr<QLineEdit> endpoint_;
    std::unique_ptr<QLabel> updateStatus_;
    WindowControls controls_;
    // The owner chose to see the advanced cards.
    bool showAdvanced_ = false;
    // The signature of the rows now in the approved rows' layout.
    std::string approvedRowsSignature_;
};

}  // namespace vantoro::shell
