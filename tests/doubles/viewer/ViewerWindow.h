#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QImage>
#include <QPushButton>
#include <QWidget>

#include "tests/doubles/H264Decoder.h"
#include "tests/doubles/viewer/BrowserSession.h"

namespace vantoro::testing {

// The phone's view: the latest decoded picture, scaled to the window with
// its aspect kept, a status line beneath it (ViewerStatus) beside a "Play the
// demo" button, and the person's own presses, drags, wheel turns and typing
// sent on as the browser's input. Closing the window ends the session.
class ViewerWindow : public QWidget {
public:
    struct Handlers {
        std::function<void()> closed;
        std::function<void()> playDemo;
        // A press, release, wheel turn or key the person gave was sent.
        std::function<void()> inputGiven;
    };

    ViewerWindow(BrowserSession& session, Handlers handlers);

    void showPicture(const H264Decoder::Picture& picture);
    void setStatus(const QString& text);
    // The stream is on: the demo can be asked for, and the window comes to the
    // front, over the application's own window that opened meanwhile, once no
    // question of the application has the keyboard.
    void streamStarted();
    // The demo ended and can be asked for again.
    void demoFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the picture is drawn in the window.
    QRect pictureArea() const;
    // A window position as a point of the streamed display; none outside the picture.
    std::optional<BrowserSession::Point> displayPoint(const QPointF& position) const;

    void inputGiven() const;
    void comeForwardOnceAnswered();

    BrowserSession& session_;
    Handlers handlers_;
    QPushButton play_;
    QImage image_;
    QString status_;
};

}  // namespace vantoro::testing
