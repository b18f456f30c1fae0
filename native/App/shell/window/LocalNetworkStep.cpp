#include "native/App/shell/window/LocalNetworkStep.h"

#include <QMessageBox>
#include <QPointer>

#include "native/App/shell/window/MessageBoxText.h"
#include "native/App/shell/window/OwnerWindow.h"
#include "native/App/shell/window/VantoroDesign.h"
#include "platform/files/UserDefaults.h"
#include "platform/mac/Workspace.h"

namespace vantoro::shell {
namespace {

namespace Design = VantoroDesign;

constexpr const char* kExplainedKey = "vantoro.localNetworkExplained.v1";
constexpr const char* kSettingsAddress = "x-apple.systempreferences:com.apple.preference.security?Privacy_LocalNetwork";

bool explained() { return platform::UserDefaults::standard().boolForKey(kExplainedKey).value_or(false); }

}  // namespace

void LocalNetworkStep::prepare() {
    if (explained()) {
        probe_.start();
        return;
    }
    // Another sheet first: the next refresh tries again.
    QWidget* window = window_.sheetParent();
    if (!window || window_.sheetAttached() || explaining_) return;
    explaining_ = true;
    auto* alert = new QMessageBox(window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setObjectName("localNetworkExplanation");
    setAlertTexts(
        *alert, "One quick permission",
        "Your Mac will ask if Vantoro can find devices on your local network. Choose Allow so your phone can connect "
        "straight to this Mac when they're on the same network. It's faster and the picture is sharper.\n\nVantoro only "
        "connects to the phone you approved. It doesn't look at your other devices.");
    alert->addButton(QMessageBox::Ok)->setText("OK");
    QPointer<LocalNetworkStep> step(this);
    connect(alert, &QMessageBox::finished, this, [step] {
        platform::UserDefaults::standard().setBool(kExplainedKey, true);
        if (!step) return;
        step->explaining_ = false;
        step->probe_.start();
    });
    alert->open();
}

QWidget* LocalNetworkStep::makeCard() {
    QLabel* text = Design::label(
        "Vantoro still works, but your phone takes a longer route, even on the same network. Turn on Local Network for "
        "Vantoro to get the fastest, sharpest picture.",
        Design::font(12), Design::muted());
    QPushButton* settings = Design::actionButton(Design::ButtonStyle::standard, "Open Settings", "gearshape",
                                                 [] { platform::Workspace::openURL(kSettingsAddress); });
    QLabel* path = Design::label(QString::fromUtf8("System Settings › Privacy & Security › Local Network › Vantoro"),
                                 Design::font(11), Design::muted());
    QWidget* card = Design::card("Same-network connection is off", "wifi.exclamationmark", {text, settings, path});
    card->setVisible(false);
    QPointer<LocalNetworkStep> step(this);
    probe_.onChange = [step](bool) {
        if (step) step->window_.refreshWindow();
    };
    return card;
}

}  // namespace vantoro::shell
