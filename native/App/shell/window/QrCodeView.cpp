#include "native/App/shell/window/QrCodeView.h"

#include <QPainter>

#include "native/App/pairing/AccountLink.h"

namespace vantoro::shell {

QrCodeView::QrCodeView() { setFixedSize(side, side); }

std::optional<QImage> QrCodeView::encode(const std::string& text) { return AccountLink::qrImage(text, 0); }

void QrCodeView::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, image_);
}

}  // namespace vantoro::shell
