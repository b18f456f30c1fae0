#include "native/App/diagnostics/DiagnosticFrame.h"

#include <cmath>

namespace vantoro {
namespace {

constexpr double kCoordinateLimit = 1'000'000;
constexpr double kScaleLimit = 1024;
constexpr int64_t kBufferLimit = 32'768;

const nlohmann::json* attachment(const platform::CaptureSample& sample, const char* key) {
    if (!sample.attachments || !sample.attachments->is_object()) return nullptr;
    const auto found = sample.attachments->find(key);
    return found == sample.attachments->end() ? nullptr : &*found;
}

// A number that is not a Boolean, with a finite value.
std::optional<double> number(const nlohmann::json* value) {
    if (!value || !value->is_number()) return std::nullopt;
    const double read = value->get<double>();
    return std::isfinite(read) ? std::optional(read) : std::nullopt;
}

bool sane(double value) { return std::isfinite(value) && std::fabs(value) <= kCoordinateLimit; }

bool sane(const DiagnosticRect& rect) { return sane(rect.x) && sane(rect.y) && sane(rect.width) && sane(rect.height); }

// The rectangle dictionary form: "X", "Y", "Width", "Height", each a finite
// number, within the coordinate limit.
std::optional<DiagnosticRect> rectangle(const nlohmann::json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    double parts[4] = {};
    const char* keys[] = {"X", "Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        const auto found = value->find(keys[i]);
        const auto read = number(found == value->end() ? nullptr : &*found);
        if (!read) return std::nullopt;
        parts[i] = *read;
    }
    const DiagnosticRect rect{parts[0], parts[1], parts[2], parts[3]};
    return sane(rect) ? std::optional(rect) : std::nullopt;
}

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
    return (!contentRect || sane(*contentRect)) && withinScale(contentScale) && withinScale(scaleFactor) &&
           withinBuffer(bufferWidth) && withinBuffer(bufferHeight);
}

nlohmann::ordered_json DiagnosticFrame::toJson() const {
    nlohmann::ordered_json json = {{"status", status}};
    if (bufferWidth) json["bufferWidth"] = *bufferWidth;
    if (bufferHeight) json["bufferHeight"] = *bufferHeight;
    if (contentRect) json["contentRect"] = contentRect->toJson();
    if (contentScale) json["contentScale"] = *contentScale;
    if (scaleFactor) json["scaleFactor"] = *scaleFactor;
    return json;
}

}  // namespace vantoro
