#pragma once

#include <optional>
#include <string>

#include <QImage>
#include <QWidget>

namespace vantoro::shell {

// The phone connection's QR code, 220 x 220: its image is scaled to fit,
// keeping its proportions, with nearest-neighbour sampling so that every
// module keeps hard edges whatever the image's own size. Main thread only.
class QrCodeView : public QWidget {
public:
    static constexpr int side = 220;

    QrCodeView();

    // One pixel per module, black on white, with the standard 4-module quiet
    // zone; nothing when the text cannot be encoded.
    static std::optional<QImage> encode(const std::string& text);

    void setImage(QImage image);
    void clear() { setImage(QImage()); }
    bool hasImage() const { return !image_.isNull(); }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace vantoro::shell
