#include "platform/screencapture/CaptureFrameInfo.h"

#include "platform/screencapture/CaptureSample.h"

namespace vantoro::platform::CaptureFrameInfo {

nlohmann::json of(const Rect& bounds, const DisplayMode& mode, int32_t width, int64_t status) {
    const double scaleFactor =
        mode.pointWidth > 0 ? static_cast<double>(mode.pixelWidth) / static_cast<double>(mode.pointWidth) : 1;
    return {{CaptureSample::statusKey, status},
            {CaptureSample::contentRectKey, {{"X", 0}, {"Y", 0}, {"Width", bounds.width}, {"Height", bounds.height}}},
            {CaptureSample::contentScaleKey, bounds.width > 0 ? width / (bounds.width * scaleFactor) : 1},
            {CaptureSample::scaleFactorKey, scaleFactor}};
}

}  // namespace vantoro::platform::CaptureFrameInfo
