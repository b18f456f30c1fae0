#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "tests/support/BuildPaths.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/RefusingAddress.h"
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

// How many colours a picture shows, sampled every third pixel: a drawn
// window has its background, borders and texts, an undrawn one a single fill.
size_t colourCount(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

class WindowScreenshotTest : public VantoroTest {
protected:
    // Runs window-shot on an X server of its own, writing the pictures named
    // by `names` under the build folder, where a person can look at them.
    void photograph(const std::vector<std::string>& names) {
        KeyringSession::shared();
        XServer server;
        ASSERT_TRUE(server.start());
        const std::filesystem::path artefacts = std::filesystem::path(testBinaryDir()) / "artefacts";
        std::filesystem::create_directories(artefacts);
        QStringList arguments;
        for (const std::string& name : names) {
            pictures_.push_back(artefacts / name);
            std::filesystem::remove(pictures_.back());
            arguments << QString::fromStdString(pictures_.back().string());
        }
        QProcess shot;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", server.display());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // Its update check at launch is refused at once instead of going to the real website.
        environment.insert("VANTORO_TEST_WEBSITE", QString::fromStdString(unanswered_.origin()));
        shot.setProcessEnvironment(environment);
        shot.start(QString::fromStdString(testBinaryDir() + "/tests/doubles/window-shot"), arguments);
        ASSERT_TRUE(shot.waitForFinished(120000));
        ASSERT_EQ(shot.exitCode(), 0) << shot.readAllStandardError().toStdString();
    }
    QImage picture(size_t index) const { return QImage(QString::fromStdString(pictures_.at(index).string())); }

    std::vector<std::filesystem::path> pictures_;
    RefusingAddress unanswered_;
};

// The real main window on a real display server, read back as the screen shows it.
TEST_F(WindowScreenshotTest, TheMainWindowIsPhotographedUnderAnXServer) {
    if (!std::filesystem::exists(kXvfb)) GTEST_SKIP() << kXvfb << " is not installed; no screenshot is taken";
    ASSERT_NO_FATAL_FAILURE(photograph({"main-window.png"}));
    const QImage image = picture(0);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(720, 810));
    EXPECT_GT(colourCount(image), 20u);
    std::cout << "main window screenshot: " << pictures_[0].string() << "\n";
}

// A message box over the window is a window with a parent, which a display
// server may leave undrawn while the window itself draws: the approval
// question must be readable as the screen shows it.
TEST_F(WindowScreenshotTest, ThePairingApprovalIsDrawnOverTheWindow) {
    if (!std::filesystem::exists(kXvfb)) GTEST_SKIP() << kXvfb << " is not installed; no screenshot is taken";
    ASSERT_NO_FATAL_FAILURE(photograph({"main-window.png", "approval-dialog.png"}));
    const QImage image = picture(1);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 200);
    EXPECT_GT(image.height(), 80);
    EXPECT_GT(colourCount(image), 20u) << "the box is not drawn";
    std::cout << "approval dialog screenshot: " << pictures_[1].string() << "\n";
}

}  // namespace
}  // namespace vantoro::testing
