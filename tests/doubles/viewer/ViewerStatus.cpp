#include "tests/doubles/viewer/ViewerStatus.h"

namespace vantoro::testing {

QString ViewerStatus::text(BrowserSession::Stage stage, VideoMeter& meter) {
    return meter.frames() == 0 ? waitingText(stage) : measureText(meter);
}

QString ViewerStatus::waitingText(BrowserSession::Stage stage) {
    using Stage = BrowserSession::Stage;
    switch (stage) {
        // Short enough to be read beside the application's window, which opens over the viewer.
        case Stage::listening: return "Waiting for the Mac to turn access on: answer Vantoro's questions";
        case Stage::asked: return "Waiting for the Mac to start the stream";
        case Stage::streaming: return "Waiting for the first picture";
        case Stage::ended: return "The session is over";
    }
    return {};
}

// A still screen sends one sharp picture and then nothing, so the totals go beside the rates.
QString ViewerStatus::measureText(VideoMeter& meter) {
    return QString("%1 frames/s, %2 kbit/s over the last %3 s (%4 %5, %6 kB in all)")
        .arg(meter.framesPerSecond(), 0, 'f', 1)
        .arg(meter.bitsPerSecond() / 1000, 0, 'f', 1)
        .arg(VideoMeter::span.count())
        .arg(meter.frames())
        .arg(meter.frames() == 1 ? "picture" : "pictures")
        .arg(meter.bytes() / 1000);
}

}  // namespace vantoro::testing
