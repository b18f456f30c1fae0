#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QImage>
#include <QWidget>

#include "tests/doubles/H264Decoder.h"
#include "tests/doubles/viewer/BrowserSession.h"

namespace vantoro::testing {

// The phone's view: the latest decoded picture, scaled to the window with
// its aspect kept, the measured frame rate and bitrate beneath it, and the
// person's own presses, drags, wheel turns and typing sent on as the
// browser's input. Closing the window ends the session.
class ViewerWindow : public QWidget {
public:
    ViewerWindow(BrowserSession& session, std::function<void()> closed);

    void showPicture(const H264Decoder::Picture& picture);
    void setMeasure(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Where the picture is drawn in the window.
    QRect pictureArea() const;
    // A window position as a point of the streamed display; none outside the picture.
    std::optional<BrowserSession::Point> displayPoint(const QPointF& position) const;

    BrowserSession& session_;
    std::function<void()> closed_;
    QImage image_;
    QString measure_;
};

}  // namespace vantoro::testing
