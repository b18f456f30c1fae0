#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <QByteArray>
#include <QSocketNotifier>
#include <nlohmann/json.hpp>

#include "tests/doubles/H264Decoder.h"
#include "tests/doubles/viewer/BrowserSession.h"

namespace vantoro::testing {

// The viewer without a window, for the tests: each decoded picture replaces
// the frame file (FrameFile), and the browser's input comes from command
// lines on standard input:
//
//   click X Y               a left click at the point (each coordinate 0 to 1)
//   drag X1 Y1 X2 Y2        a left drag from one point to the other
//   scroll X Y PIXELS       a wheel turn at the point
//   type TEXT               typed text (the rest of the line; refused unless UTF-8)
//   play-demo               the steps the window's "Play the demo" button plays
//   stop                    the browser's stop; standard input ending does the same
//
// Each input is told ("sent: " and its JSON) when it goes to the helper,
// which for input given while typed text awaits its answer is later.
class HeadlessViewer {
public:
    HeadlessViewer(BrowserSession& session, std::filesystem::path frameFile, std::function<void(const std::string&)> say,
                   std::function<void()> playDemo);

    // `decodedNanoseconds`: CLOCK_MONOTONIC when the decoder handed it over.
    void showPicture(H264Decoder::Picture picture, int64_t decodedNanoseconds, int64_t presentationMicroseconds);
    void inputSent(const nlohmann::json& input);

private:
    void readCommands();
    void run(const std::string& line);

    BrowserSession& session_;
    std::filesystem::path frameFile_;
    std::function<void(const std::string&)> say_;
    std::function<void()> playDemo_;
    QSocketNotifier input_;
    QByteArray pending_;
    uint64_t pictures_ = 0;
};

}  // namespace vantoro::testing
