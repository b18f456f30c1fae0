#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <QProcess>
#include <QStringList>

#include "tests/doubles/viewer/FrameFile.h"

namespace vantoro::testing {

// The session viewer (tests/doubles/viewer) without its window, as a child
// of the test or the benchmark: the program at `viewer` listens on `socket`
// for the relaying helper double, writes each decoded picture to a frame file
// in `folder` and takes the browser's input as command lines
// (HeadlessViewer.h); `simTool` is the simulated Mac's `vantoro-sim`. Its
// destructor ends it.
class ViewerChild {
public:
    ViewerChild(const std::filesystem::path& viewer, const std::filesystem::path& simTool, const std::filesystem::path& socket,
                const std::filesystem::path& folder)
        : frameFile_(folder / "viewer-frame") {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QString::fromStdString(viewer.string()),
                       {QString::fromStdString(socket.string()), "--sim", QString::fromStdString(simTool.string()), "--headless",
                        QString::fromStdString(frameFile_.string())});
        process_.waitForStarted();
    }
    ~ViewerChild() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }
    ViewerChild(const ViewerChild&) = delete;
    ViewerChild& operator=(const ViewerChild&) = delete;

    void command(const std::string& line) {
        const std::string text = line + "\n";
        process_.write(text.data(), static_cast<qint64>(text.size()));
    }
    // The latest decoded picture; nothing before the first.
    std::optional<FrameFile> frame() const { return FrameFile::read(frameFile_); }
    // The number of the latest decoded picture, without reading its pixels.
    std::optional<uint64_t> frameSequence() const { return FrameFile::sequenceAt(frameFile_); }
    bool finished() const { return process_.state() == QProcess::NotRunning; }
    int exitCode() const { return process_.exitCode(); }
    // What the viewer said on its standard output so far.
    std::string said() {
        said_ += process_.readAllStandardOutput().toStdString();
        return said_;
    }

private:
    std::filesystem::path frameFile_;
    QProcess process_;
    std::string said_;
};

}  // namespace vantoro::testing
