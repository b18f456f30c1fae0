#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "tests/support/BuildPaths.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

// An X server of the test's own, on the first free display it finds.
class XServer {
public:
    bool start() {
        server_.setProgram(kXvfb);
        server_.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        server_.start();
        if (!server_.waitForStarted(5000)) return false;
        while (!server_.canReadLine()) {
            if (!server_.waitForReadyRead(10000)) return false;
        }
        display_ = ":" + QString::fromUtf8(server_.readLine()).trimmed();
        return true;
    }
    ~XServer() {
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished(5000);
    }
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

class WindowScreenshotTest : public VantoroTest {};

// The real main window on a real display server, read back as the screen
// shows it: kept under the build folder for a person to look at.
TEST_F(WindowScreenshotTest, TheMainWindowIsPhotographedUnderAnXServer) {
    if (!std::filesystem::exists(kXvfb)) GTEST_SKIP() << kXvfb << " is not installed; no screenshot is taken";
    KeyringSession::shared();
    XServer server;
    ASSERT_TRUE(server.start());
    const std::filesystem::path artefacts = std::filesystem::path(testBinaryDir()) / "artefacts";
    std::filesystem::create_directories(artefacts);
    const std::filesystem::path picture = artefacts / "main-window.png";
    std::filesystem::remove(picture);

    QProcess shot;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server.display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    shot.setProcessEnvironment(environment);
    shot.start(QString::fromStdString(testBinaryDir() + "/tests/doubles/window-shot"),
               {QString::fromStdString(picture.string())});
    ASSERT_TRUE(shot.waitForFinished(120000));
    ASSERT_EQ(shot.exitCode(), 0) << shot.readAllStandardError().toStdString();

    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(720, 810));
    // A drawn window, not an empty frame: its background, cards and texts give many colours.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 20u);
    std::cout << "main window screenshot: " << picture.string() << "\n";
}

}  // namespace
}  // namespace vantoro::testing
