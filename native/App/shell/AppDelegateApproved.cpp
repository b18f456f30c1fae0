#include <QAbstractButton>
#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include "native/App/pairing/IdentityStore.h"
#include "native/App/pairing/SignedRequest.h"
#include "native/App/shell/AppDelegate.h"

namespace vantoro::shell {
namespace {

// "Paired " and the local date and time, then " · "; empty without a time.
std::string pairedText(const std::optional<double>& pairedAt) {
    if (!pairedAt) return {};
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*pairedAt));
    const QLocale locale;
    return "Paired " + locale.toString(moment.date(), QLocale::ShortFormat).toStdString() + ", " +
           locale.toString(moment.time(), QLocale::ShortFormat).toStdString() + " · ";
}

// Tells the website which browser was removed, then turns access back on
// when it was on before and the pairing is still this device's.
QCoro::Task<void> tellRemovalThenResume(QPointer<AppDelegate> delegate, HostConfiguration signer, std::string removedKey,
                                        bool wasEnabled, std::string deviceID) {
    try {
        auto posted = SignedRequest::post(std::move(signer), "/api/device/remove-browser", {{"browserKey", removedKey}});
        co_await posted;
    } catch (const std::exception&) {
    }
    if (!delegate) co_return;
    const auto& pairing = delegate->state().config;
    if (wasEnabled && pairing && pairing->DeviceID == deviceID) delegate->enable();
}

}  // namespace

std::vector<AppDelegate::ApprovedRow> AppDelegate::approvedRowList() const {
    if (!state_.config) return {};
    const HostConfiguration& pairing = *state_.config;
    std::vector<ApprovedRow> rows{{primaryBrowserLabel(), pairedText(pairing.PairedAt) + "fingerprint " +
                                                              PairingApproval::fingerprint(pairing.BrowserKey)}};
    for (const ApprovedBrowser& browser : pairing.ExtraBrowsers.value_or(std::vector<ApprovedBrowser>{})) {
        rows.push_back({browser.Name.value_or("Browser"),
                        pairedText(browser.PairedAt) + "fingerprint " + PairingApproval::fingerprint(browser.Key)});
    }
    return rows;
}

void AppDelegate::removeApprovedRow(const QAbstractButton& sender) {
    if (!state_.config) return;
    const std::vector<std::string> names = state_.config->approvedBrowserNames();
    const int index = sender.property("tag").toInt();
    if (index < 0 || static_cast<size_t>(index) >= names.size()) return;
    const bool last = names.size() < 2;
    const Alert question{"Remove " + names[index] + "?",
                         last ? "It is the only approved device, so this Mac will be unpaired."
                              : "It can no longer connect to this Mac. Your other approved devices stay approved.",
                         {"Remove", "Cancel"}};
    if (!confirm(question)) return;
    if (last) {
        unpairAll();
    } else {
        removeBrowser(index);
    }
}

void AppDelegate::removeBrowser(int index) {
    if (!state_.config || !state_.config->ExtraBrowsers || index < 0 ||
        static_cast<size_t>(index) > state_.config->ExtraBrowsers->size()) {
        return;
    }
    const HostConfiguration previous = *state_.config;
    std::vector<ApprovedBrowser> extras = *previous.ExtraBrowsers;
    const std::string key = index == 0 ? previous.BrowserKey : extras[index - 1].Key;
    const std::string name = previous.approvedBrowserNames()[index];
    const bool wasEnabled = state_.enabled;
    stop();
    HostConfiguration updated = previous;
    if (index == 0) {
        const ApprovedBrowser promoted = extras.front();
        updated.BrowserKey = promoted.Key;
        updated.BrowserName = promoted.Name;
        updated.PairedAt = promoted.PairedAt;
        updated.EnrollmentApproval = promoted.EnrollmentApproval;
        extras.erase(extras.begin());
    } else {
        extras.erase(extras.begin() + (index - 1));
    }
    updated.ExtraBrowsers = extras.empty() ? std::nullopt : std::optional(extras);
    try {
        IdentityStore::save(updated);
    } catch (const std::exception& error) {
        mainWindow_.showPairingFeedback(QString::fromUtf8(error.what()));
        refreshUI();
        return;
    }
    state_.config = updated;
    mainWindow_.showPairingFeedback(QString::fromStdString("Removed approval for " + name + "."));
    refreshUI();
    ShellTask::start([this, previous, key, wasEnabled, deviceID = updated.DeviceID] {
        return tellRemovalThenResume(QPointer<AppDelegate>(this), previous, key, wasEnabled, deviceID);
    });
}

// A pairing whose keychain item could not be deleted stays in place, since
// it would come back at the next launch: the website is not told and the
// owner sees the failure instead of a removal that did not happen.
void AppDelegate::unpairAll() {
    const std::optional<HostConfiguration> previous = state_.config;
    stop();
    if (IdentityStore::remove() == KeychainRemoval::failed) {
        mainWindow_.showPairingFeedback(pairingRemovalFailedText);
        setStatus(pairingRemovalFailedText);
        refreshUI();
        return;
    }
    state_.config.reset();
    mainWindow_.showPairingFeedback("Pairing removed from this Mac.");
    setStatus("No browser is approved. Create a new code in your browser to pair again.");
    refreshUI();
    if (previous) ShellTask::start([forgotten = *previous] { return SignedRequest::notify(forgotten, "/api/device/forget"); });
}

void AppDelegate::forget() {
    if (confirm({"Remove all approved devices?", "None of them can connect until you pair again.", {"Remove all", "Cancel"}})) {
        unpairAll();
    }
}

}  // namespace vantoro::shell
