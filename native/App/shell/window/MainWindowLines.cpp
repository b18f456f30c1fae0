// What the flows tell the owner through the window's lines and fields.

#include <QImage>

#include "native/App/shell/window/MainWindow.h"
#include "native/App/shell/window/RouteLink.h"

namespace vantoro::shell {

void MainWindow::showStatus(const QString& text) { status_->setText(text); }

QString MainWindow::statusText() const { return status_->text(); }

QString MainWindow::headingText() const { return heading_->text(); }

bool MainWindow::startOffered() const { return !controls_.enableButton || controls_.enableButton->isEnabled(); }

void MainWindow::showPairingFeedback(const QString& text) { pairFeedback_->setText(text); }

QString MainWindow::pairingFeedbackText() const { return pairFeedback_->text(); }

void MainWindow::showWebsite(const QString& address) { endpoint_->setText(address); }

QString MainWindow::websiteText() const { return endpoint_->text(); }

void MainWindow::showPairingWebsite(const QString& address) { controls_.pairingWebsite->setText(address); }

QString MainWindow::pairingWebsiteText() const { return controls_.pairingWebsite->text(); }

void MainWindow::showSetupLink(const QString& link) { controls_.code->setText(link); }

QString MainWindow::setupLinkText() const { return controls_.code->text(); }

void MainWindow::clearSetupLink() { controls_.code->clear(); }

void MainWindow::showConnectCode(const QImage& qr, const QString& address, const QString& code) {
    controls_.connectQR->setImage(qr);
    controls_.connectLink->setText(address);
    controls_.connectCode->setText(code);
}

void MainWindow::clearConnectCode() {
    controls_.connectQR->clear();
    controls_.connectLink->clear();
    controls_.connectCode->clear();
    controls_.connectCountdown->clear();
}

void MainWindow::showConnectCountdown(const QString& text) { controls_.connectCountdown->setText(text); }

void MainWindow::showConnectStatus(const QString& text) { controls_.connectStatus->setText(text); }

void MainWindow::showDesktopFeedback(const QString& text) { controls_.nativeSpacesFeedback->setText(text); }

void MainWindow::showConnectionRoute(const ConnectionRoute& route) {
    if (controls_.tailscaleLink) RouteLink::draw(*controls_.tailscaleLink, route);
}

void MainWindow::showUpdateLine(const std::string& text) { updateStatus_->setText(QString::fromStdString(text)); }

void MainWindow::showUpdateOffer(const Offer& offer) {
    if (controls_.updateButton) controls_.updateButton->setText(offer.newerRelease ? "Update Vantoro…" : "Check for updates");
    if (!controls_.updateBanner) return;
    controls_.updateBanner->setVisible(offer.newerRelease);
    if (offer.bannerText) controls_.updateBannerText->setText(QString::fromStdString(*offer.bannerText));
}

void MainWindow::showUpdateProgress(const std::string& text) {
    controls_.updateBannerText->setText(QString::fromStdString(text));
}

void MainWindow::allowUpdateActions(Actions actions) {
    const bool enabled = actions == Actions::enabled;
    if (controls_.updateButton) controls_.updateButton->setEnabled(enabled);
    if (controls_.updateNowButton) controls_.updateNowButton->setEnabled(enabled);
}

void MainWindow::showDiagnosticFeedback(const char* text) { controls_.diagnosticFeedback->setText(text); }

bool MainWindow::diagnosticsChosen() const { return controls_.diagnosticToggle && controls_.diagnosticToggle->isChecked(); }

}  // namespace vantoro::shell
