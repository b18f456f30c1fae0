#include "native/App/shell/window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/pairing/BuiltInWebsite.h"
#include "native/App/pairing/MacPairingRequest.h"
#include "native/App/shell/base/LoginItem.h"
#include "native/App/shell/window/LiteralText.h"
#include "native/App/shell/window/PlainLabel.h"
#include "native/App/shell/window/RouteLink.h"
#include "native/App/shell/window/VantoroDesign.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/UserDefaults.h"

namespace vantoro::shell {
namespace {

namespace Design = VantoroDesign;
using Design::ButtonStyle;
using Weight = QFont::Weight;

constexpr int kWidth = 720;
constexpr int kHeight = 810;
constexpr const char* kFooterText =
    "You stay in control. Only an approved device can connect while access is on. STOP ends screen sharing, audio and "
    "input.";

QLabel* muted(const QString& text, int size = 12) { return Design::label(text, Design::font(size), Design::muted()); }
QLabel* title(const QString& text) { return Design::label(text, Design::font(13, Weight::DemiBold), Design::ink()); }

QWidget* row(int spacing, std::initializer_list<QWidget*> views, Qt::Alignment alignment = {}) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* view : views) layout->addWidget(view, 0, alignment);
    return holder;
}

QString versionText() {
    const auto bundle = platform::BundleInfo::main();
    return QString::fromUtf8("BRASKO  ·  ") +
           (bundle && !bundle->shortVersion.empty() ? QString::fromStdString(bundle->shortVersion) : QString("Preview"));
}

// An Edit item sent to whichever text control has the focus, as a first
// responder would take it.
void addFirstResponderItem(QMenu& menu, const char* title, const char* slot, const char* key) {
    QAction* item = menu.addAction(literalText(title));
    item->setShortcut(QKeySequence(QString("Ctrl+") + key));
    QObject::connect(item, &QAction::triggered, [slot] {
        if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, slot);
    });
}

// Reporting is on unless the owner turned it off.
bool diagnosticsEnabled() { return DiagnosticPreference::enabled(platform::UserDefaults::standard()); }

}  // namespace

MainWindow::MainWindow(MainWindowHost& host)
    : host_(host),
      heading_(label("Access off", false)),
      status_(label("Approve a device on this Mac to enable remote access.", true)),
      paired_(label("0 approved browsers", true)),
      pairFeedback_(label("Copy the setup link on your phone, then paste it here. Your current approval is kept until "
                          "you approve the new device.",
                          true)),
      endpoint_(std::make_unique<QLineEdit>(QString::fromStdString(BuiltInWebsite::address()))),
      updateStatus_(label("Checking for verified updates…", true)) {
    // Both hold the service's website address (in a build with its tests, the stand-in it may be given).
    controls_.pairingWebsite->setText(endpoint_->text());
}

void MainWindow::buildMenuBar() {
    menuBar_ = std::make_unique<QMenuBar>();
    QMenu* application = menuBar_->addMenu("Vantoro");
    QAction* quitItem = application->addAction("Quit Vantoro");
    quitItem->setShortcut(QKeySequence("Ctrl+Q"));
    QObject::connect(quitItem, &QAction::triggered, quitItem, [this] { host_.quit(); });
    QMenu* edit = menuBar_->addMenu("Edit");
    addFirstResponderItem(*edit, "Undo", "undo", "Z");
    addFirstResponderItem(*edit, "Cut", "cut", "X");
    addFirstResponderItem(*edit, "Copy", "copy", "C");
    addFirstResponderItem(*edit, "Paste", "paste", "V");
    addFirstResponderItem(*edit, "Select All", "selectAll", "A");
}

void MainWindow::show() {
    if (!window_) return;
    // A minimized window is not in front: it comes back as it was before, maximized or not.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QDialog* MainWindow::attachedSheet() const {
    if (!window_) return nullptr;
    for (auto* sheet : window_->findChildren<QDialog*>()) {
        if (sheet->isVisible()) return sheet;
    }
    return nullptr;
}

void MainWindow::build() {
    qApp->setStyle("Fusion");
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle("Vantoro");
    window_->resize(kWidth, kHeight);
    window_->setMinimumSize(620, 650);
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, Design::background());
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar_.get());
    auto* scroll = new QScrollArea;
    scroll->setObjectName("cardScroll");
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(buildCardColumn());
    scroll->widget()->setAutoFillBackground(false);
    layout->addWidget(scroll);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window_->move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
    }
}

// The document: one column of cards, each at the column's full width, laid out from the top.
QWidget* MainWindow::buildCardColumn() {
    auto* document = new QWidget;
    document->setObjectName("document");
    auto* column = new QVBoxLayout(document);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(16);
    controls_.cardStack = document;

    column->addWidget(makeHeaderRow());
    Design::style(*heading_, Design::font(28, Weight::DemiBold), Design::ink());
    column->addWidget(row(18, {Design::symbol("laptopcomputer.and.iphone", 48), heading_.get()}));
    Design::style(*status_, Design::font(13), Design::muted());
    column->addWidget(status_.get());
    column->addWidget(controls_.permissionCard = makePermissionCard());
    column->addWidget(controls_.connectCard = makeConnectCard());
    column->addWidget(controls_.setupCard = makePairingCard());
    Design::style(*controls_.updateBannerText, Design::font(13), Design::muted());
    controls_.updateNowButton =
        Design::actionButton(ButtonStyle::primary, "Update now", "arrow.down.circle", [this] { host_.updateNow(); });
    controls_.updateBanner = Design::card("Update available", "arrow.down.circle.fill",
                                          {controls_.updateBannerText.get(), controls_.updateNowButton.data()});
    controls_.updateBanner->setVisible(false);
    column->addWidget(controls_.updateBanner);
    column->addWidget(controls_.remoteCard = makeRemoteCard());
    column->addWidget(controls_.localNetworkCard = host_.makeLocalNetworkCard());
    column->addWidget(controls_.approvedCard = makeApprovedCard());
    controls_.advancedButton =
        Design::actionButton(ButtonStyle::standard, "Show advanced settings", "gearshape", [this] { host_.toggleAdvanced(); });
    column->addWidget(controls_.advancedButton);
    QWidget* footer = makeAdvancedCards(*column);
    controls_.laterCards = {controls_.remoteCard, controls_.approvedCard, controls_.advancedButton.data(), footer};
    column->addStretch(1);
    return document;
}

QWidget* MainWindow::makeHeaderRow() {
    auto* icon = new QLabel;
    icon->setObjectName("appIcon");
    icon->setFixedSize(45, 45);
    icon->setPixmap(QApplication::windowIcon().pixmap(45, 45));
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    controls_.logOutButton =
        Design::actionButton(ButtonStyle::standard, "Log out", "rectangle.portrait.and.arrow.right", [this] { host_.logOut(); });
    QLabel* version = Design::label(versionText(), Design::font(11), Design::muted(), Design::Wrapping::single);
    version->setObjectName("version");
    return row(12, {icon, Design::label("Vantoro", Design::font(27, Weight::DemiBold), Design::ink()), spacer, version,
                    controls_.logOutButton.data()});
}

QWidget* MainWindow::makePermissionCard() {
    Design::style(*controls_.screenPermission, Design::font(13, Weight::Medium), Design::muted());
    Design::style(*controls_.controlPermission, Design::font(13, Weight::Medium), Design::muted());
    controls_.screenButton =
        Design::actionButton(ButtonStyle::standard, "Open Screen Recording settings", "rectangle.dashed.badge.record",
                             [this] { host_.openScreenRecordingSettings(); });
    controls_.reopenButton = Design::actionButton(ButtonStyle::standard, "Already turned it on? Quit & Reopen Vantoro",
                                                  "arrow.clockwise", [this] { host_.reopenApp(); });
    controls_.controlButton = Design::actionButton(ButtonStyle::standard, "Open Accessibility settings", "hand.point.up.left",
                                                   [this] { host_.openAccessibilitySettings(); });
    return Design::card(
        "Allow access", "checkmark.shield",
        {muted("Step 1 of 2 · Vantoro needs two macOS permissions to show this screen and to control it from your phone."),
         controls_.screenPermission.get(), controls_.screenButton.data(), controls_.reopenButton.data(),
         controls_.controlPermission.get(), controls_.controlButton.data(),
         muted("In each list, turn on Vantoro, then come back here. Each item turns green with a check mark when it is "
               "on.")});
}

QWidget* MainWindow::makeConnectCard() {
    auto* qrHolder = new QWidget;
    auto* qrLayout = new QVBoxLayout(qrHolder);
    qrLayout->setContentsMargins(0, 0, 0, 0);
    qrLayout->addWidget(controls_.connectQR.get(), 0, Qt::AlignHCenter);
    Design::style(*controls_.connectLink, Design::font(18, Weight::DemiBold, Design::Typeface::monospaced), Design::ink());
    controls_.connectLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Design::style(*controls_.connectCode, Design::font(30, Weight::DemiBold, Design::Typeface::monospacedDigits),
                  Design::goldInk());
    Design::style(*controls_.connectCountdown, Design::font(12), Design::muted());
    Design::style(*controls_.connectStatus, Design::font(12), Design::muted());
    controls_.connectCancelButton =
        Design::actionButton(ButtonStyle::standard, "Cancel", "xmark", [this] { host_.cancelPairNewDevice(); });
    return Design::card(
        "Connect your phone", "qrcode",
        {muted("Step 2 of 2 · On the phone, tablet or computer you will control this Mac from, choose either option. You "
               "will sign in with Google there, then approve it here."),
         title("Option 1 · Scan the QR code"),
         muted("Open your phone's Camera, point it at this code, then tap the link that appears."), qrHolder,
         title("Option 2 · Type the address"), muted("Open Safari or Chrome and type:"), controls_.connectLink.get(),
         muted("Your Mac code · enter it if the Vantoro app on your phone asks:"), controls_.connectCode.get(),
         controls_.connectCountdown.get(), controls_.connectStatus.get(), controls_.connectCancelButton.data()});
}

QWidget* MainWindow::makePairingCard() {
    controls_.pairingWebsite->setFont(Design::font(12));
    controls_.code->setPlaceholderText("Paste the complete setup link");
    QObject::connect(controls_.code.get(), &QLineEdit::returnPressed, controls_.code.get(), [this] { host_.pair(); });
    controls_.code->setFont(Design::font(13, Weight::Medium, Design::Typeface::monospaced));
    controls_.pairButton = Design::actionButton(ButtonStyle::primary, "Review pairing", "link", [this] { host_.pair(); });
    Design::style(*pairFeedback_, Design::font(12), Design::muted());
    const QString host = QUrl(MacPairingRequest::defaultWebsite).host();
    return Design::card(
        "Connect a new device", "qrcode",
        {muted("Step 3 of 3 · On your phone, open " + host +
               " and sign in with the same Google account. Choose Get setup link, copy it, paste it below, then review "
               "the account and fingerprint before approving."),
         Design::label("Pairing website", Design::font(11, Weight::DemiBold), Design::ink()), controls_.pairingWebsite.get(),
         Design::actionButton(ButtonStyle::standard, "Open pairing website", "safari", [this] { host_.openPairingWebsite(); }),
         Design::label("Setup link", Design::font(11, Weight::DemiBold), Design::ink()), controls_.code.get(),
         controls_.pairButton.data(), pairFeedback_.get()});
}

QWidget* MainWindow::makeRemoteCard() {
    controls_.enableButton = Design::actionButton(ButtonStyle::primary, "Start", "power", [this] { host_.enable(); });
    controls_.stopButton = Design::actionButton(ButtonStyle::standard, "Stop", "stop.circle", [this] { host_.stop(); });
    Design::setSymbolTint(*controls_.stopButton, "stop.circle", Design::systemRed());
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(12);
    buttonRow->addWidget(controls_.enableButton, 1);
    buttonRow->addWidget(controls_.stopButton, 1);
    Design::style(*controls_.permissionStatus, Design::font(12), Design::muted());
    return Design::card(
        "Remote control", "switch.2",
        {buttons, controls_.permissionStatus.get(),
         Design::actionButton(ButtonStyle::standard, "Review permissions", "checkmark.shield", [this] { host_.permissions(); })});
}

QWidget* MainWindow::makeApprovedCard() {
    Design::style(*paired_, Design::font(12), Design::muted());
    paired_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    controls_.pairNewButton =
        Design::actionButton(ButtonStyle::standard, "Pair new device", "qrcode", [this] { host_.pairNewDevice(); });
    controls_.forgetButton = Design::actionButton(ButtonStyle::standard, "Remove all devices", "person.crop.circle.badge.minus",
                                                  [this] { host_.forget(); });
    return Design::card(
        "Approved devices", "person.crop.circle.badge.checkmark",
        {paired_.get(), controls_.approvedRows.get(), controls_.pairNewButton.data(), controls_.forgetButton.data()});
}

// The advanced cards and the footer row below them; returns the footer.
QWidget* MainWindow::makeAdvancedCards(QVBoxLayout& column) {
    endpoint_->setPlaceholderText(MacPairingRequest::defaultWebsite);
    endpoint_->setFont(Design::font(12));
    endpoint_->setReadOnly(true);
    auto* login = static_cast<QCheckBox*>(
        Design::makeButton(Design::ButtonFactory::checkBox, "Open at login · remembers Start/Stop", nullptr));
    login->setChecked(LoginItem::isRegistered());
    QObject::connect(login, &QCheckBox::clicked, login, [this, login] { host_.loginItem(*login); });
    controls_.loginCheckBox = login;
    QWidget* connection = Design::card(
        "Current connection", "network",
        {endpoint_.get(),
         Design::actionButton(ButtonStyle::standard, "Open current control website", "safari", [this] { host_.openViewer(); }),
         login});

    Design::style(*updateStatus_, Design::font(12), Design::muted());
    controls_.updateButton = Design::actionButton(ButtonStyle::standard, "Check for updates", "arrow.triangle.2.circlepath",
                                                  [this] { host_.checkForUpdates(); });
    QWidget* updates = Design::card("Updates", "arrow.down.circle", {updateStatus_.get(), controls_.updateButton.data()});

    controls_.restoreDesktopsButton = static_cast<QPushButton*>(
        Design::makeButton(Design::ButtonFactory::push, "Restore arranged windows", [this] { host_.restoreNativeSpaces(); }));
    controls_.reviewDesktopCreationButton = static_cast<QPushButton*>(Design::makeButton(
        Design::ButtonFactory::push, "End pending desktop creation…", [this] { host_.reviewNativeDesktopCreation(); }));
    QWidget* desktops = Design::card("Native desktops", "rectangle.3.group",
                                     {controls_.nativeSpacesFeedback.get(), controls_.restoreDesktopsButton.data(),
                                      controls_.reviewDesktopCreationButton.data()});

    controls_.diagnosticToggle =
        static_cast<QCheckBox*>(Design::makeButton(Design::ButtonFactory::checkBox, "Send diagnostic reports automatically",
                                                   [this] { host_.toggleLocalDiagnostics(controls_.diagnosticToggle); }));
    controls_.diagnosticToggle->setChecked(diagnosticsEnabled());
    Design::style(*controls_.diagnosticFeedback, Design::font(12), Design::muted());
    controls_.diagnosticSaveButton = Design::actionButton(ButtonStyle::standard, "Save diagnostics…", "square.and.arrow.down",
                                                          [this] { host_.saveDiagnostics(); });
    QWidget* diagnostics = Design::card(
        "Diagnostics", "waveform.path.ecg",
        {controls_.diagnosticToggle.data(), controls_.diagnosticFeedback.get(), controls_.diagnosticSaveButton.data()});

    for (QWidget* card : {connection, updates, desktops, diagnostics}) column.addWidget(card);
    controls_.advancedCards = {connection, updates, desktops, diagnostics};

    QLabel* note = muted(kFooterText, 11);
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    controls_.tailscaleLink =
        RouteLink::make(ConnectionRoute::current(platform::UserDefaults::standard()), [this] { host_.showConnectionRoute(); });
    QWidget* footer = row(12, {note, controls_.tailscaleLink.data()}, Qt::AlignVCenter);
    static_cast<QHBoxLayout*>(footer->layout())->setStretch(0, 1);
    column.addWidget(footer);
    return footer;
}

}  // namespace vantoro::shell
