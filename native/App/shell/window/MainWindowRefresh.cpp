#include <QAbstractButton>
#include <QLayoutItem>
#include <QPointer>

#include "native/App/shell/window/MainWindow.h"
#include "native/App/shell/window/VantoroDesign.h"

namespace vantoro::shell {
namespace {

const char* headingWhileOn(const std::string& phase) {
    if (phase == "ready") return "Ready to connect";
    if (phase == "connecting") return "Connecting to browser…";
    if (phase == "connected") return "Connected · Remote control active";
    if (phase == "unavailable") return "Connection unavailable";
    return "Checking connection…";
}

const char* headingFor(const MainWindowState& state) {
    if (state.accessOn) return headingWhileOn(state.phase);
    if (!(state.screen && state.control)) return "Allow access";
    if (state.keychainUnreachable) return "Keychain unavailable";
    if (state.identityUnreadable) return "Reading saved pairing…";
    if (!state.pairing) return "Connect your phone";
    if (state.pairNewMode) return "Pair new device";
    if (state.accountMismatch) return "Different Google account";
    return "Access off";
}

const char* allowed(bool granted) { return granted ? "Allowed" : "Needed"; }

template <typename Control>
void enableIfPresent(const QPointer<Control>& control, bool enabled) {
    if (control) control->setEnabled(enabled);
}

void showIfPresent(QWidget* view, bool shown) {
    if (view && view->isHidden() == shown) view->setVisible(shown);
}

void drawPermissionLine(QLabel& line, bool on, const char* name) {
    line.setText(QString::fromUtf8(on ? "✓  " : "○  ") + name + (on ? " · On" : " · Off"));
    VantoroDesign::setTextColour(line, on ? VantoroDesign::systemGreen() : VantoroDesign::muted());
}

std::string approvedRowsSignature(const std::vector<ApprovedRow>& rows) {
    std::string signature;
    for (const auto& [label, detail] : rows) signature += (signature.empty() ? "" : "\n") + label + "|" + detail;
    return signature;
}

}  // namespace

void MainWindow::refreshTools(const MainWindowState::Tools& tools) {
    enableIfPresent(controls_.restoreDesktopsButton, !tools.arrangingDesktops);
    enableIfPresent(controls_.reviewDesktopCreationButton, tools.desktopCreationAllowed);
    enableIfPresent(controls_.diagnosticSaveButton, tools.diagnosticSaveAvailable);
}

void MainWindow::refresh(const MainWindowState& state) {
    controls_.permissionStatus->setText(
        QString("Screen recording: %1    Keyboard & mouse: %2").arg(allowed(state.screen), allowed(state.control)));
    refreshPairingLine(state.pairing);
    refreshApprovedRows(state.approvedRows);
    refreshHeading(state);
    refreshAccessButtons(state);
}

void MainWindow::refreshPairingLine(const std::optional<MainWindowState::Pairing>& pairing) {
    if (!pairing) {
        paired_->setText("0 approved browsers · Not paired");
        return;
    }
    const QString endpoint = QString::fromStdString(pairing->endpoint);
    if (endpoint_->text() != endpoint) endpoint_->setText(endpoint);
    const auto& email = pairing->ownerEmail;
    paired_->setText(email && !email->empty() ? QString::fromStdString("Account: " + *email) : QString());
}

void MainWindow::refreshApprovedRows(const std::vector<ApprovedRow>& rows) {
    std::string signature = approvedRowsSignature(rows);
    if (signature == approvedRowsSignature_) return;
    approvedRowsSignature_ = std::move(signature);
    // A row's own Remove button may be the sender of this refresh, so its
    // view is detached now and deleted once the click has been handled.
    while (QLayoutItem* item = controls_.approvedRowsLayout->takeAt(0)) {
        if (QWidget* view = item->widget()) {
            view->hide();
            view->setParent(nullptr);
            view->deleteLater();
        }
        delete item;
    }
    for (size_t index = 0; index < rows.size(); ++index) {
        controls_.approvedRowsLayout->addWidget(VantoroDesign::deviceRow(
            QString::fromStdString(rows[index].label), QString::fromStdString(rows[index].detail), static_cast<int>(index),
            [this](QAbstractButton& sender) { host_.removeApprovedRow(sender); }));
    }
}

void MainWindow::refreshHeading(const MainWindowState& state) {
    heading_->setText(headingFor(state));
    const bool good = state.accessOn && (state.phase == "ready" || state.phase == "connected");
    VantoroDesign::setTextColour(*heading_, good                           ? VantoroDesign::systemGreen()
                                            : state.phase == "unavailable" ? VantoroDesign::systemOrange()
                                                                           : VantoroDesign::labelColour());
}

void MainWindow::refreshAccessButtons(const MainWindowState& state) {
    const bool unavailable = state.phase == "unavailable";
    if (auto& enable = controls_.enableButton) {
        enable->setEnabled(state.pairing && !state.pairingRunning && !state.updateInstalling && !state.updateRequired &&
                           (state.accessOn ? unavailable : !state.accountMismatch));
        enable->setText(state.updateRequired ? "Update required"
                        : !state.accessOn    ? "Start"
                        : unavailable        ? "Retry connection"
                                             : "Access enabled");
    }
    // Stop also retries what an earlier Stop left behind.
    enableIfPresent(controls_.stopButton, state.accessOn || state.stopLeftBehind);
    enableIfPresent(controls_.pairButton, !state.pairingRunning);
    enableIfPresent(controls_.forgetButton, state.pairing && !state.pairingRunning);
    for (QLineEdit* field : {controls_.code.get(), controls_.pairingWebsite.get()}) {
        if (field->isEnabled() == state.pairingRunning) field->setEnabled(!state.pairingRunning);
    }
}

void MainWindow::refreshPermissionSteps(const MainWindowState::Steps& steps) {
    drawPermissionLine(*controls_.screenPermission, steps.screen, "Screen & System Audio Recording");
    drawPermissionLine(*controls_.controlPermission, steps.control, "Accessibility (keyboard and mouse)");
    if (controls_.screenButton) {
        controls_.screenButton->setEnabled(!steps.screen);
        controls_.screenButton->setText(steps.screen ? "Screen Recording allowed" : "Open Screen Recording settings");
    }
    if (controls_.controlButton) {
        controls_.controlButton->setEnabled(!steps.control);
        controls_.controlButton->setText(steps.control ? "Accessibility allowed" : "Open Accessibility settings");
    }
    showIfPresent(controls_.reopenButton, !steps.screen && steps.screenRequested);
    showIfPresent(controls_.logOutButton, steps.signedIn);
    showIfPresent(controls_.permissionCard, !(steps.screen && steps.control));
}

void MainWindow::refreshSetupCards(const MainWindowState::Steps& steps) {
    showIfPresent(controls_.connectCard, steps.connectWanted);
    showIfPresent(controls_.connectCancelButton, steps.pairNewMode);
    showIfPresent(controls_.connectQR.get(), controls_.connectQR->hasImage());
    showIfPresent(controls_.setupCard, false);
    for (const auto& card : controls_.laterCards) showIfPresent(card, steps.later);
    showIfPresent(controls_.localNetworkCard, steps.setupDone && steps.localNetworkRefused);
}

void MainWindow::refreshAdvancedSteps(const MainWindowState::Steps& steps) {
    for (const auto& card : controls_.advancedCards) showIfPresent(card, steps.later && showAdvanced_);
    if (controls_.advancedButton) {
        controls_.advancedButton->setText(showAdvanced_ ? "Hide advanced settings" : "Show advanced settings");
    }
    enableIfPresent(controls_.pairNewButton, !steps.pairingRunning);
}

void MainWindow::refreshAccountLines(const MainWindowState::Account& account) {
    QString lines = paired_->text() + QString::fromStdString("\nOnly " + account.email + " can connect to this Mac.");
    if (account.mismatchedOwnerEmail) {
        lines += QString::fromStdString("\n\nThis approved browser uses " + *account.mismatchedOwnerEmail + ", not " +
                                        account.email + ". Remove approval, then pair again from " + account.email + ".");
    }
    paired_->setText(lines);
}

}  // namespace vantoro::shell
