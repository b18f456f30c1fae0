#pragma once

#include <QString>

#include "tests/doubles/viewer/BrowserSession.h"
#include "tests/doubles/viewer/VideoMeter.h"

namespace vantoro::testing {

// The line beneath the viewer's picture. Until the first picture it says what
// the viewer waits for: the application asks its questions only some time
// after it starts, and rates of nothing meanwhile read as a broken stream.
// From the first picture on it gives the measured rates beside the totals.
class ViewerStatus {
public:
    static QString text(BrowserSession::Stage stage, VideoMeter& meter);

private:
    static QString waitingText(BrowserSession::Stage stage);
    static QString measureText(VideoMeter& meter);
};

}  // namespace vantoro::testing
