#include "tests/doubles/viewer/HeadlessViewer.h"

#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <utility>

#include "tests/doubles/viewer/FrameFile.h"

namespace vantoro::testing {

HeadlessViewer::HeadlessViewer(BrowserSession& session, std::filesystem::path frameFile,
                               std::function<void(const std::string&)> say, std::function<void()> playDemo)
    : session_(session),
      frameFile_(std::move(frameFile)),
      say_(std::move(say)),
      playDemo_(std::move(playDemo)),
      input_(STDIN_FILENO, QSocketNotifier::Read) {
    QObject::connect(&input_, &QSocketNotifier::activated, [this] { readCommands(); });
}

void HeadlessViewer::showPicture(H264Decoder::Picture picture, int64_t decodedNanoseconds, int64_t presentationMicroseconds) {
    if (!FrameFile::write(frameFile_, {++pictures_, decodedNanoseconds, presentationMicroseconds, std::move(picture)})) {
        say_("cannot write " + frameFile_.string());
    }
}

void HeadlessViewer::readCommands() {
    char buffer[4096];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) return;
    if (count <= 0) {
        input_.setEnabled(false);
        session_.stop();
        return;
    }
    pending_.append(buffer, count);
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const std::string line(pending_.constData(), static_cast<size_t>(end));
        pending_.remove(0, end + 1);
        run(line);
    }
}

void HeadlessViewer::run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    BrowserSession::Point from;
    BrowserSession::Point to;
    double pixels = 0;
    if (command == "click" && words >> from.x >> from.y) {
        session_.click(from);
    } else if (command == "drag" && words >> from.x >> from.y >> to.x >> to.y) {
        session_.drag(from, to, 8);
    } else if (command == "scroll" && words >> from.x >> from.y >> pixels) {
        session_.scroll(from, pixels);
    } else if (command == "type") {
        session_.type(line.size() > 5 ? line.substr(5) : std::string());
    } else if (command == "play-demo") {
        playDemo_();
    } else if (command == "stop") {
        session_.stop();
    } else {
        say_("unknown command: " + line);
    }
}

void HeadlessViewer::inputSent(const nlohmann::json& input) { say_("sent: " + input.dump()); }

}  // namespace vantoro::testing
