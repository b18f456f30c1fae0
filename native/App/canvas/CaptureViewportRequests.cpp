#include "native/App/canvas/CaptureViewportRequests.h"

#include <cmath>
#include <cstdlib>

#include "native/App/canvas/CanvasLimits.h"

namespace vantoro {
namespace {

using Requests = CaptureViewportRequests;
using Dictionary = Requests::Dictionary;

constexpr size_t kMinimumRequestId = 22;
constexpr size_t kMaximumRequestId = 80;
constexpr double kAspectTolerance = 0.01;

std::optional<std::string> requestId(const Dictionary& request) { return DisplayRequest::string(request, "requestId"); }

int64_t integerOrZero(const Dictionary& request, const char* key) { return DisplayRequest::integer(request, key).value_or(0); }

bool portrait(int64_t width, int64_t height) { return height * 9 >= width * 10; }

bool landscape(int64_t width, int64_t height) { return width * 10 >= height * 11; }

// The members that make two requests under one id the same request.
bool sameCanvas(const Dictionary& one, const Dictionary& other) {
    return DisplayRequest::integer(one, "width") == DisplayRequest::integer(other, "width") &&
           DisplayRequest::integer(one, "height") == DisplayRequest::integer(other, "height") &&
           DisplayRequest::boolean(one, "virtual") == DisplayRequest::boolean(other, "virtual") &&
           DisplayRequest::integer(one, "scale") == DisplayRequest::integer(other, "scale");
}

bool due(double now, double deadline) { return std::isfinite(now) && now >= 0 && now < deadline; }

}  // namespace

bool Requests::ResumeTicket::matches(Access access, std::string_view phase, const ResumeTicket& current) const {
    return access == Access::on && phase == "connected" && !session.empty() && *this == current;
}

void Requests::begin(const Dictionary& request) {
    virtual_ = DisplayRequest::boolean(request, "virtual").value_or(false);
    scale = DisplayRequest::integer(request, "scale") == 2 ? 2 : 1;
    pendingRequest.reset();
    deferredOrientation.reset();
    sourceRequest = requestId(request);
    initialWidth = latestWidth = integerOrZero(request, "width");
    initialHeight = latestHeight = integerOrZero(request, "height");
}

bool Requests::validResize(const Dictionary& request) {
    const auto scale = DisplayRequest::integer(request, "scale");
    const auto width = DisplayRequest::integer(request, "width");
    const auto height = DisplayRequest::integer(request, "height");
    const auto id = requestId(request);
    return DisplayRequest::boolean(request, "virtual").has_value() && (scale == 1 || scale == 2) && width && height &&
           CanvasLimits::acceptsRequestedSize(*width, *height) && id && id->size() >= kMinimumRequestId &&
           id->size() <= kMaximumRequestId;
}

bool Requests::sameMode(const Dictionary& request) const {
    if (!virtual_ || !scale) return false;
    if (DisplayRequest::boolean(request, "virtual").value_or(false) != *virtual_) return false;
    return DisplayRequest::integer(request, "scale") == *scale;
}

bool Requests::orientationTransition(const Dictionary& request) const {
    if (virtual_ != true || !validResize(request) || !sameMode(request)) return false;
    if (!CanvasLimits::acceptsRequestedSize(latestWidth, latestHeight)) return false;
    const int64_t width = *DisplayRequest::integer(request, "width");
    const int64_t height = *DisplayRequest::integer(request, "height");
    const bool flips = (portrait(latestWidth, latestHeight) && landscape(width, height)) ||
                       (landscape(latestWidth, latestHeight) && portrait(width, height));
    return flips && std::llabs(width - latestWidth) * 10 >= latestWidth;
}

bool Requests::retainSource(const Dictionary& request) {
    const auto id = requestId(request);
    if (!validResize(request) || !sameMode(request) || orientationTransition(request) || !id) return false;
    deferredOrientation.reset();
    pendingRequest = id;
    latestWidth = integerOrZero(request, "width");
    latestHeight = integerOrZero(request, "height");
    return true;
}

bool Requests::deferOrientationIfNeeded(const Dictionary& request, Phase phase, double deadline, double now) {
    if (!validResize(request)) return false;
    if (deferredOrientation && requestId(deferredOrientation->display) == requestId(request)) {
        // A repeat of the held flip keeps it; the same id with another canvas
        // contradicts it, so neither is acted on.
        if (!sameCanvas(deferredOrientation->display, request)) deferredOrientation.reset();
        return true;
    }
    if (!sameMode(request)) return false;
    if (!orientationTransition(request) || phase != Phase::connecting) {
        deferredOrientation.reset();
        return false;
    }
    if (!std::isfinite(deadline) || !due(now, deadline)) return false;
    deferredOrientation = DeferredOrientation{request, deadline};
    return true;
}

std::optional<Dictionary> Requests::takeDeferredOrientation(double now) {
    if (!deferredOrientation) return std::nullopt;
    const DeferredOrientation held = std::move(*deferredOrientation);
    deferredOrientation.reset();
    if (!due(now, held.deadline)) return std::nullopt;
    if (orientationTransition(held.display)) return held.display;
    if (!sameMode(held.display) && requestId(held.display) != sourceRequest) return held.display;
    return std::nullopt;
}

std::optional<std::string> Requests::reply(std::optional<std::string> fallback) {
    auto answer = pendingRequest ? std::move(pendingRequest) : std::move(fallback);
    pendingRequest.reset();
    return answer;
}

Dictionary Requests::metadata() const {
    const bool aspectChanged =
        initialHeight > 0 && latestHeight > 0 &&
        std::fabs(double(initialWidth) / double(initialHeight) - double(latestWidth) / double(latestHeight)) > kAspectTolerance;
    return Dictionary{
        {"initialWidth", initialWidth},
        {"initialHeight", initialHeight},
        {"latestWidth", latestWidth},
        {"latestHeight", latestHeight},
        {"retainedSource", latestWidth != initialWidth || latestHeight != initialHeight},
        {"aspectChanged", aspectChanged},
    };
}

}  // namespace vantoro
