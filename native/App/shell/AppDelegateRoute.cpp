#include <QHBoxLayout>
#include <QKeySequence>
#include <QRadioButton>
#include <QVBoxLayout>

#include "native/App/access/ConnectionRoute.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/window/RouteSheetPanel.h"
#include "native/App/shell/window/VantoroDesign.h"
#include "platform/files/UserDefaults.h"

namespace vantoro::shell {
namespace {

namespace Design = VantoroDesign;
using Weight = QFont::Weight;
using Case = ConnectionRoute::Case;

constexpr Case kRoutes[] = {Case::any, Case::local, Case::tailscale};
const QColor kLinkBackground = QColor::fromRgbF(0.122, 0.122, 0.122);

const char* radioTitle(Case route) {
    switch (route) {
        case Case::local: return "Same network + Tailscale";
        case Case::tailscale: return "Tailscale only";
        case Case::any: break;
    }
    return "Any network";
}

const char* radioDetail(Case route) {
    switch (route) {
        case Case::local: return "No relay. Your phone must be on this Mac's network or on Tailscale.";
        case Case::tailscale: return "Your phone must have Tailscale on, even at home.";
        case Case::any: break;
    }
    return "Works anywhere, as today.";
}

QWidget* stackOf(int spacing, std::initializer_list<QWidget*> views) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* view : views) layout->addWidget(view, 0, Qt::AlignLeft);
    return holder;
}

QWidget* sheetHeader() {
    auto* badge = new QLabel("TAILSCALE");
    badge->setFont(Design::font(10, Weight::DemiBold, Design::Typeface::monospaced));
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet("QLabel { color: white; background: rgb(31, 31, 31); border-radius: 5px; }");
    badge->setFixedSize(badge->sizeHint().width() + 14, 20);
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(badge, 0, Qt::AlignVCenter);
    layout->addWidget(Design::label("Connection route", Design::font(14, Weight::DemiBold), Design::ink()), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return holder;
}

}  // namespace

void AppDelegate::showConnectionRoute() {
    if (!window() || attachedSheet()) return;
    auto* sheet = new RouteSheetPanel(window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setFixedWidth(400);
    auto* stack = new QVBoxLayout(sheet);
    stack->setContentsMargins(20, 18, 20, 16);
    stack->setSpacing(12);
    stack->setSizeConstraint(QLayout::SetFixedSize);
    stack->addWidget(sheetHeader());
    QLabel* explanation = Design::label("For people who use Tailscale. Leave this on “Any network” if you're not sure.",
                                        Design::font(12), Design::muted());
    stack->addWidget(explanation);
    auto* radios = new QWidget;
    auto* radioList = new QVBoxLayout(radios);
    radioList->setContentsMargins(0, 0, 0, 0);
    radioList->setSpacing(10);
    for (const Case route : kRoutes) {
        auto* radio = new QRadioButton(radioTitle(route));
        radio->setAutoExclusive(false);
        radio->setFont(Design::font(13, Weight::DemiBold));
        radio->setObjectName(QString::fromUtf8(ConnectionRoute{route}.rawValue().data()));
        radio->setChecked(ConnectionRoute{route} == sheet->choice);
        connect(radio, &QRadioButton::clicked, this, [this, radio] { chooseConnectionRoute(*radio); });
        sheet->radios.emplace_back(radio);
        radioList->addWidget(stackOf(1, {radio, Design::label(radioDetail(route), Design::font(11), Design::muted())}));
    }
    stack->addWidget(radios);
    QLabel* note = Design::label("Disconnect your phone first to change this.", Design::font(11), Design::muted());
    note->setObjectName("sessionNote");
    note->setVisible(!session_.activeSession().empty());
    stack->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setFont(Design::font(Design::systemFontSize));
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QPushButton::clicked, this, [this, cancel] { closeConnectionRoute(*cancel); });
    auto* done = new QPushButton("Done");
    done->setFont(Design::font(Design::systemFontSize));
    done->setShortcut(QKeySequence(Qt::Key_Return));
    done->setDefault(true);
    done->setEnabled(session_.activeSession().empty());
    connect(done, &QPushButton::clicked, this, [this, done] { saveConnectionRoute(*done); });
    buttons->addWidget(cancel);
    buttons->addWidget(done);
    stack->addLayout(buttons);
    sheet->adjustSize();
    sheet->open();
}

void AppDelegate::chooseConnectionRoute(QAbstractButton& sender) {
    auto* sheet = qobject_cast<RouteSheetPanel*>(sender.window());
    const auto route = ConnectionRoute::fromRawValue(sender.objectName().toStdString());
    if (!sheet || !route) return;
    sheet->choice = *route;
    for (const auto& radio : sheet->radios) {
        if (radio) radio->setChecked(radio == &sender);
    }
}

void AppDelegate::closeConnectionRoute(QAbstractButton& sender) {
    if (auto* sheet = qobject_cast<QDialog*>(sender.window())) sheet->reject();
}

void AppDelegate::saveConnectionRoute(QAbstractButton& sender) {
    auto* sheet = qobject_cast<RouteSheetPanel*>(sender.window());
    if (!sheet) return;
    const ConnectionRoute choice = sheet->choice;
    sheet->accept();
    // Nothing is stored while a phone is connected.
    if (!session_.activeSession().empty()) return;
    platform::UserDefaults defaults = platform::UserDefaults::standard();
    if (choice == ConnectionRoute::current(defaults)) return;
    defaults.setString(ConnectionRoute::defaultsKey, std::string(choice.rawValue()));
    mainWindow_.showConnectionRoute(choice);
    if (state_.enabled) restartListener(std::nullopt);
}

}  // namespace vantoro::shell
