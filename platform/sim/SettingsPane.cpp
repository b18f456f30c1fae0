#include "platform/sim/SettingsPane.h"

#include <array>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "platform/files/BundleInfo.h"
#include "platform/sim/Commands.h"
#include "platform/sim/SimulatedMac.h"

namespace vantoro::sim {
namespace {

// The DNS-service error of a browse the Local Network policy refuses.
constexpr int32_t kLocalNetworkRefused = -65570;

struct PrivacyList {
    SettingsPane::List list;
    const char* address;
    const char* title;
    const char* description;
};

constexpr std::array kLists{
    PrivacyList{SettingsPane::List::screenRecording,
                "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture",
                "Screen & System Audio Recording", "These applications may record the screen and the sound this Mac plays."},
    PrivacyList{SettingsPane::List::accessibility,
                "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", "Accessibility",
                "These applications may control this Mac: its keyboard, its pointer and other applications' windows."},
    PrivacyList{SettingsPane::List::localNetwork, "x-apple.systempreferences:com.apple.preference.security?Privacy_LocalNetwork",
                "Local Network", "These applications may find and reach devices on the local network."},
};

const PrivacyList& entryOf(SettingsPane::List list) {
    for (const auto& entry : kLists) {
        if (entry.list == list) return entry;
    }
    return kLists.front();
}

bool grantedIn(SettingsPane::List list, const SimState& state) {
    switch (list) {
        case SettingsPane::List::screenRecording: return state.permissions.screenRecording;
        case SettingsPane::List::accessibility: return state.permissions.accessibility;
        case SettingsPane::List::localNetwork:
            return !(state.localNetwork.state == "waiting" && state.localNetwork.error == kLocalNetworkRefused);
    }
    return false;
}

// A list shows an application under its bundle's name, as Finder does.
QString applicationName() {
    if (const auto bundle = platform::BundleInfo::mainURL()) return QString::fromStdString(bundle->stem().string());
    return QGuiApplication::applicationDisplayName();
}

QPointer<SettingsPane>& shown() {
    static QPointer<SettingsPane> pane;
    return pane;
}

constexpr int kWidth = 440;
constexpr int kMargin = 20;
constexpr QRect kRow{kMargin, 104, kWidth - 2 * kMargin, 44};

}  // namespace

std::optional<SettingsPane::List> SettingsPane::listFor(const std::string& address) {
    for (const auto& entry : kLists) {
        if (address == entry.address) return entry.list;
    }
    return std::nullopt;
}

SettingsPane& SettingsPane::open(List list) {
    QPointer<SettingsPane>& pane = shown();
    if (!pane) {
        pane = new SettingsPane();
        // A pane left open goes with the application, before its platform windows do.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, pane, &QObject::deleteLater);
    }
    pane->showList(list);
    return *pane;
}

SettingsPane* SettingsPane::current() { return shown().data(); }

SettingsPane::SettingsPane() : entry_(applicationName()) {
    setObjectName("simulatedSettingsPane");
    setTitle("Privacy & Security");
    setFlag(Qt::Dialog);
    resize(kWidth, 190);
}

void SettingsPane::showList(List list) {
    list_ = list;
    failure_.clear();
    readMachine();
    QRasterWindow::show();
    raise();
    requestActivate();
    update();
}

QRect SettingsPane::switchArea() const { return QRect(kRow.right() - 12 - 38, kRow.center().y() - 11, 38, 22); }

bool SettingsPane::event(QEvent* event) {
    // The owner may have changed the machine elsewhere since the pane was last looked at.
    if (event->type() == QEvent::Expose || event->type() == QEvent::FocusIn) readMachine();
    return QRasterWindow::event(event);
}

void SettingsPane::readMachine() {
    try {
        on_ = grantedIn(list_, SimulatedMac::open().read());
    } catch (const std::exception& error) {
        failure_ = QString::fromUtf8(error.what());
    }
}

nlohmann::json SettingsPane::command(List list, bool on) {
    switch (list) {
        case List::screenRecording: return {{"command", "setPermission"}, {"permission", "screenRecording"}, {"granted", on}};
        case List::accessibility: return {{"command", "setPermission"}, {"permission", "accessibility"}, {"granted", on}};
        case List::localNetwork:
            return {{"command", "setLocalNetworkBrowse"},
                    {"state", on ? "ready" : "waiting"},
                    {"error", on ? 0 : kLocalNetworkRefused}};
    }
    return nullptr;
}

void SettingsPane::flip() {
    try {
        const nlohmann::json change = command(list_, !on_);
        SimulatedMac::open().transact([&](SimState& state) { Commands::run(state, change); });
        failure_.clear();
    } catch (const std::exception& error) {
        failure_ = QString::fromUtf8(error.what());
    }
    readMachine();
    update();
}

void SettingsPane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && switchArea().contains(event->position().toPoint())) flip();
}

void SettingsPane::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) flip();
}

void SettingsPane::closeEvent(QCloseEvent* event) {
    QRasterWindow::closeEvent(event);
    deleteLater();
}

void SettingsPane::paintEvent(QPaintEvent*) {
    const PrivacyList& entry = entryOf(list_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(QPoint(0, 0), size()), QColor(0xec, 0xec, 0xec));

    QFont heading = painter.font();
    heading.setPixelSize(15);
    heading.setBold(true);
    painter.setFont(heading);
    painter.setPen(Qt::black);
    painter.drawText(QRect(kMargin, 18, kRow.width(), 22), Qt::AlignLeft | Qt::AlignVCenter, entry.title);

    QFont text = painter.font();
    text.setPixelSize(12);
    text.setBold(false);
    painter.setFont(text);
    painter.setPen(QColor(0x6e, 0x6e, 0x73));
    painter.drawText(QRect(kMargin, 46, kRow.width(), 48), Qt::TextWordWrap, entry.description);

    painter.setPen(QColor(0xd1, 0xd1, 0xd6));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(kRow, 8, 8);
    painter.setPen(Qt::black);
    painter.drawText(kRow.adjusted(14, 0, -64, 0), Qt::AlignLeft | Qt::AlignVCenter, entry_);

    const QRect track = switchArea();
    painter.setPen(Qt::NoPen);
    painter.setBrush(on_ ? QColor(0x34, 0xc7, 0x59) : QColor(0xc7, 0xc7, 0xcc));
    painter.drawRoundedRect(track, 11, 11);
    painter.setBrush(Qt::white);
    const int knob = track.height() - 4;
    painter.drawEllipse(QRect(on_ ? track.right() - knob - 1 : track.left() + 2, track.top() + 2, knob, knob));

    if (failure_.isEmpty()) return;
    painter.setPen(QColor(0xd7, 0x00, 0x15));
    painter.drawText(QRect(kMargin, kRow.bottom() + 8, kRow.width(), 30), Qt::TextWordWrap, failure_);
}

}  // namespace vantoro::sim
