#include <QAbstractButton>
#include <QLayoutItem>

#include "native/App/shell/MainWindow.h"
#include "native/App/shell/VantoroDesign.h"

namespace vantoro::shell {
namespace {

const char* headingWhileOn(const std::string& phase) {
    if (phase == "ready") return "Ready to connect";
    if (phase == "connecting") return "Connecting to browser…";
    if (phase == "connected") return "Connected · Remote control active";
    if (phase == "unavailable") return "Connection unavailable";
    return "Checking connection…";
}

const char* headingText(const MainWindowState& state) {
    if (state.accessOn) return headingWhileOn(state.phase);
    if (!state.permitted) return "Allow access";
    if (state.keychainUnreachable) return "Keychain unavailable";
    if (state.identityUnreadable) return "Reading saved pairing…";
    if (!state.pairing) return "Connect your phone";
    if (state.pairNewMode) return "Pair new device";
    if (state.accountMismatch) return "Different Google account";
    return "Access off";
}

std::string approvedRowsSignature(const std::vector<ApprovedRow>& rows) {
    std::string signature;
    for (const auto& [label, detail] : rows) signature += (signature.empty() ? "" : "\n") + label + "|" + detail;
    return signature;
}

}  // namespace

void MainWindow::refresh(const MainWindowState& state) {
    refreshPairingLine(state.pairing);
    refreshApprovedRows(state.approvedRows);
    refreshHeading(state);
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
    heading_->setText(headingText(state));
    const bool good = state.accessOn && (state.phase == "ready" || state.phase == "connected");
    VantoroDesign::setTextColour(*heading_, good                           ? VantoroDesign::systemGreen()
                                            : state.phase == "unavailable" ? VantoroDesign::systemOrange()
                                                                           : VantoroDesign::labelColour());
}

}  // namespace vantoro::shell
