#include "native/App/diagnostics/DiagnosticFrame.h"

#include <cmath>

#include "native/App/diagnostics/DiagnosticAttachmentParser.h"

namespace vantoro {
namespace {

constexpr double kScaleLimit = 1024;
constexpr int64_t kBufferLimit = 32'768;

const nlohmann::json* attachment(const platform::CaptureSample& sample, const char* key) {
    if (!sample.attachments || !sample.attachments->is_object()) return nullptr;
    const auto found = sample.attachments->find(key);
    return found == sample.attachments->end() ? nullptr : &*found;
}

using DiagnosticAttachmentParser::number;
using DiagnosticAttachmentParser::rectangle;

int64_t frameStatus(const nlohmann::json* value) {
    const auto read = number(value);
    if (!read || *read != std::floor(*read) || *read < -1 || *read > 1024) return -1;
    return static_cast<int64_t>(*read);
}

bool withinScale(const std::optional<double>& value) {
    return !value || (std::isfinite(*value) && *value >= 0 && *value <= kScaleLimit);
}

bool withinBuffer(const std::optional<int64_t>& value) { return !value || (*value >= 0 && *value <= kBufferLimit); }

}  // namespace

DiagnosticFrame DiagnosticFrame::of(const platform::CaptureSample& sample) {
    DiagnosticFrame frame;
    frame.status = frameStatus(attachment(sample, platform::CaptureSample::statusKey));
    if (sample.imageBuffer) {
        frame.bufferWidth = sample.imageBuffer->width;
        frame.bufferHeight = sample.imageBuffer->height;
    }
    frame.contentRect = rectangle(attachment(sample, platform::CaptureSample::contentRectKey));
    frame.contentScale = number(attachment(sample, platform::CaptureSample::contentScaleKey));
    frame.scaleFactor = number(attachment(sample, platform::CaptureSample::scaleFactorKey));
    return frame;
}

bool DiagnosticFrame::finite() const {
    return (!contentRect || contentRect->bounded()) && withinScale(contentScale) && withinScale(scaleFactor) &&
           withinBuffer(bufferWidth) && withinBuffer(bufferHeight);
}

nlohmann::ordered_json DiagnosticFrame::toJson() const { return platform::JsonRecord::write(*this); }

DiagnosticFrame DiagnosticFrame::fromJson(const nlohmann::json& json) {
    return platform::JsonRecord::read<DiagnosticFrame>(json);
}

}  // namespace vantoro
