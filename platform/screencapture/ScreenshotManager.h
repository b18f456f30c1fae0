#pragma once

#include <functional>
#include <optional>

#include "platform/screencapture/CaptureContentFilter.h"
#include "platform/screencapture/CaptureSample.h"
#include "platform/screencapture/CaptureStreamConfiguration.h"
#include "platform/screencapture/CaptureStreamError.h"

namespace vantoro::platform {

// One-shot screenshots of the screen-capture framework.
namespace ScreenshotManager {

using Completion = std::function<void(std::optional<CaptureSample> sample, std::optional<CaptureStreamError> error)>;

// "screenCaptureScreenshot": one sample of the filter's display drawn as
// the stream draws its frames, without the filter's excluded windows, at
// the configuration's size and pointer setting, with the stream's frame
// information; its completion comes later on the main thread. Without the
// screen-recording permission, or under a "fail" rule (its code, else
// -3801), it completes with the error; a display the machine no longer has
// fails with -3802. A "return" rule with {"reply": "empty"} completes with
// neither a sample nor an error, and with {"reply": "silent"} never.
void captureSampleBuffer(const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration,
                         Completion completion);

}  // namespace ScreenshotManager
}  // namespace vantoro::platform
