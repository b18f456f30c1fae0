#include "native/App/shell/QrCodeView.h"

#include <memory>

#include <qrencode.h>
#include <QPainter>

namespace vantoro::shell {
namespace {

constexpr int kQuietZone = 4;

}  // namespace

QrCodeView::QrCodeView() { setFixedSize(side, side); }

std::optional<QImage> QrCodeView::encode(const std::string& text) {
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                               &QRcode_free);
    if (!code) return std::nullopt;
    const int modules = code->width;
    QImage image(modules + 2 * kQuietZone, modules + 2 * kQuietZone, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The low bit of each byte is the module's colour.
            if (code->data[y * modules + x] & 1) image.setPixel(x + kQuietZone, y + kQuietZone, qRgb(0, 0, 0));
        }
    }
    return image;
}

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
