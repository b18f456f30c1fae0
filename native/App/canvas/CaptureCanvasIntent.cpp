#include "native/App/canvas/CaptureCanvasIntent.h"

namespace vantoro {

std::optional<CaptureCanvasIntent::Mode> CaptureCanvasIntent::modeOf(int64_t rawValue) {
    if (rawValue == int64_t(Mode::readable)) return Mode::readable;
    if (rawValue == int64_t(Mode::compatible)) return Mode::compatible;
    return std::nullopt;
}

std::string CaptureCanvasIntent::policyKey() const {
    return std::to_string(int64_t(mode)) + ":" + std::to_string(width) + ":" + std::to_string(height) + ":" +
           std::to_string(scale) + ":" + std::to_string(minimumWidth) + ":" + std::to_string(minimumHeight);
}

}  // namespace vantoro
