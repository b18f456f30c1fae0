#include "tests/doubles/viewer/ViewerWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

#include "tests/doubles/viewer/ForeignDialog.h"

namespace vantoro::testing {
namespace {

constexpr int kMeasureHeight = 36;
constexpr int kButtonWidth = 140;
// How often the viewer looks again whether a question still has the keyboard.
constexpr int kQuestionCheckMilliseconds = 500;

uint8_t channel(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

// BT.709 video range, as the Mac's encoder writes it.
QImage imageOf(const H264Decoder::Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    for (int y = 0; y < picture.height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < picture.width; ++x) {
            const auto [luma, cb, cr] = picture.at(x, y);
            const double l = 1.164 * (luma - 16);
            row[3 * x] = channel(l + 1.793 * (cr - 128));
            row[3 * x + 1] = channel(l - 0.213 * (cb - 128) - 0.533 * (cr - 128));
            row[3 * x + 2] = channel(l + 2.112 * (cb - 128));
        }
    }
    return image;
}

}  // namespace

ViewerWindow::ViewerWindow(BrowserSession& session, Handlers handlers)
    : session_(session), handlers_(std::move(handlers)), play_("Play the demo", this) {
    setMinimumSize(320, 240);
    resize(960, 640 + kMeasureHeight);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Typing in the window goes to the Mac, never to the button.
    play_.setFocusPolicy(Qt::NoFocus);
    play_.setEnabled(false);
    QObject::connect(&play_, &QPushButton::clicked, [this] {
        play_.setEnabled(false);
        if (handlers_.playDemo) handlers_.playDemo();
    });
}

void ViewerWindow::streamStarted() {
    play_.setEnabled(true);
    comeForwardOnceAnswered();
}

// The stream starts while "One quick permission" may still be open: in front
// of it the viewer would hide it and take the Return that closes it.
void ViewerWindow::comeForwardOnceAnswered() {
    if (ForeignDialog::holdsKeyboard()) {
        QTimer::singleShot(kQuestionCheckMilliseconds, this, [this] { comeForwardOnceAnswered(); });
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void ViewerWindow::demoFinished() { play_.setEnabled(true); }

void ViewerWindow::inputGiven() const {
    if (handlers_.inputGiven) handlers_.inputGiven();
}

void ViewerWindow::showPicture(const H264Decoder::Picture& picture) {
    image_ = imageOf(picture);
    update();
}

void ViewerWindow::setStatus(const QString& text) {
    status_ = text;
    update();
}

QRect ViewerWindow::pictureArea() const {
    const QRect room(0, 0, width(), std::max(1, height() - kMeasureHeight));
    if (image_.isNull()) return room;
    const QSize fitted = image_.size().scaled(room.size(), Qt::KeepAspectRatio);
    return QRect(QPoint((room.width() - fitted.width()) / 2, (room.height() - fitted.height()) / 2), fitted);
}

std::optional<BrowserSession::Point> ViewerWindow::displayPoint(const QPointF& position) const {
    const QRect area = pictureArea();
    if (image_.isNull() || area.width() < 2 || area.height() < 2) return std::nullopt;
    const double x = (position.x() - area.left()) / (area.width() - 1);
    const double y = (position.y() - area.top()) / (area.height() - 1);
    if (x < 0 || x > 1 || y < 0 || y > 1) return std::nullopt;
    return BrowserSession::Point{x, y};
}

void ViewerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!image_.isNull()) painter.drawImage(pictureArea(), image_);
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, height() - kMeasureHeight, width() - kButtonWidth - 24, kMeasureHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, status_);
}

void ViewerWindow::mousePressEvent(QMouseEvent* event) {
    if (const auto point = displayPoint(event->position()); point && event->button() == Qt::LeftButton) {
        session_.move(*point);
        session_.button(*point, true);
        inputGiven();
    }
}

void ViewerWindow::mouseMoveEvent(QMouseEvent* event) {
    if (const auto point = displayPoint(event->position())) session_.move(*point);
}

void ViewerWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (const auto point = displayPoint(event->position()); point && event->button() == Qt::LeftButton) {
        session_.button(*point, false);
        inputGiven();
    }
}

void ViewerWindow::wheelEvent(QWheelEvent* event) {
    // A wheel notch is 120 units; a browser reports about 100 pixels for it.
    if (const auto point = displayPoint(event->position())) {
        session_.scroll(*point, -event->angleDelta().y() * 100.0 / 120);
        inputGiven();
    }
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        session_.type(text.toStdString());
        inputGiven();
    }
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (handlers_.closed) handlers_.closed();
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int margin = 6;
    play_.setGeometry(width() - kButtonWidth - 8, height() - kMeasureHeight + margin, kButtonWidth, kMeasureHeight - 2 * margin);
}

}  // namespace vantoro::testing
