#include <QMessageBox>
#include <QPointer>

#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/MessageBoxText.h"
#include "native/App/shell/VantoroDesign.h"
#include "platform/files/UserDefaults.h"
#include "platform/mac/Workspace.h"

namespace vantoro::shell {
namespace {

namespace Design = VantoroDesign;

constexpr const char* kExplainedKey = "vantoro.localNetworkExplained.v1";
constexpr const char* kSettingsAddress = "x-apple.systempreferences:com.apple.preference.security?Privacy_LocalNetwork";

bool explained() { return platform::UserDefaults::standard().boolForKey(kExplainedKey).value_or(false); }

}  // namespace

void AppDelegate::prepareLocalNetwork() {
    if (explained()) {
        localNetworkProbe_.start();
        return;
    }
    // Another sheet first: the next refresh tries again.
    if (!window_ || attachedSheet() || state_.localNetworkExplaining) return;
    state_.localNetworkExplaining = true;
    auto* alert = new QMessageBox(window_.get());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setObjectName("localNetworkExplanation");
    setPlainTexts(
        *alert, "One quick permission",
        "Your Mac will ask if Vantoro can find devices on your local network. Choose Allow so your phone can connect "
        "straight to this Mac when they're on the same network. It's faster and the picture is sharper.\n\nVantoro only "
        "connects to the phone you approved. It doesn't look at your other devices.");
    alert->addButton(QMessageBox::Ok)->setText("OK");
    QPointer<AppDelegate> delegate(this);
    connect(alert, &QMessageBox::finished, this, [delegate] {
        platform::UserDefaults::standard().setBool(kExplainedKey, true);
        if (!delegate) return;
        delegate->state_.localNetworkExplaining = false;
        delegate->localNetworkProbe_.start();
    });
    alert->open();
}

QWidget* AppDelegate::makeLocalNetworkCard() {
    QLabel* text = Design::label(
        "Vantoro still works, but your phone takes a longer route, even on the same network. Turn on Local Network for "
        "Vantoro to get the fastest, sharpest picture.",
        Design::font(12), Design::muted());
    QPushButton* settings =
        Design::actionButton(Design::ButtonStyle::standard, "Open Settings", "gearshape", [this] { openLocalNetworkSettings(); });
    QLabel* path = Design::label(QString::fromUtf8("System Settings › Privacy & Security › Local Network › Vantoro"),
                                 Design::font(11), Design::muted());
    QWidget* card = Design::card("Same-network connection is off", "wifi.exclamationmark", {text, settings, path});
    card->setVisible(false);
    controls_.localNetworkCard = card;
    QPointer<AppDelegate> delegate(this);
    localNetworkProbe_.onChange = [delegate](bool) {
        if (delegate) delegate->refreshUI();
    };
    return card;
}

void AppDelegate::openLocalNetworkSettings() { platform::Workspace::openURL(kSettingsAddress); }

}  // namespace vantoro::shell
