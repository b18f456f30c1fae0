#include "native/App/canvas/NativeFullscreenInitialCanvasPlan.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "native/App/canvas/CanvasLimits.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"

namespace vantoro {
namespace {

using Arguments = std::vector<std::string>;

constexpr const char* kRequiredOptions[] = {"--probe-capture", "--probe-owned-fullscreen-only", "--native-spaces",
                                            "--retina-phone"};
constexpr const char* kRefusedOptions[] = {"--physical", "--probe-native-display-route"};
constexpr int64_t kMaximumWidth = 3840;

void require(bool condition) {
    if (!condition) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
}

bool contains(const Arguments& arguments, std::string_view option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

// A decimal integer: one optional sign, then digits only, without overflow.
std::optional<int64_t> decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    if (error != std::errc() || end != text.data() + text.size() || magnitude > limit) return std::nullopt;
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

// The option's value when the option occurs exactly once and is followed by a width.
std::optional<int64_t> requestedWidth(const Arguments& arguments) {
    const auto first = std::find(arguments.begin(), arguments.end(), NativeFullscreenInitialCanvasPlan::option);
    require(std::count(first, arguments.end(), NativeFullscreenInitialCanvasPlan::option) == 1);
    require(first + 1 != arguments.end());
    return decimal(first[1]);
}

}  // namespace

std::optional<NativeFullscreenCanvas> NativeFullscreenInitialCanvasPlan::parse(
    const Arguments& arguments, const std::optional<LocalOwnedFullscreenProbe>& bound, int64_t width, int64_t height) {
    if (!contains(arguments, option)) return std::nullopt;
    const auto logicalWidth = requestedWidth(arguments);
    require(bound.has_value());
    require(std::all_of(std::begin(kRequiredOptions), std::end(kRequiredOptions),
                        [&](const char* required) { return contains(arguments, required); }));
    require(std::none_of(std::begin(kRefusedOptions), std::end(kRefusedOptions),
                         [&](const char* refused) { return contains(arguments, refused); }));
    require(logicalWidth && *logicalWidth >= 1 && *logicalWidth <= kMaximumWidth);
    require(width >= CanvasLimits::minWidth && width <= CanvasLimits::maxWidth && height >= CanvasLimits::minHeight &&
            height <= CanvasLimits::maxHeight);
    const NativeFullscreenCanvas canvas{
        *logicalWidth, static_cast<int64_t>(CanvasLimits::even(double(height) * double(*logicalWidth) / double(width))), 1};
    validate(canvas, width, height, 1);
    return canvas;
}

void NativeFullscreenInitialCanvasPlan::validate(const NativeFullscreenCanvas& canvas, int64_t width, int64_t height,
                                                 int64_t actualScale) {
    require(canvas.scale == 1 && actualScale == 1);
    require(width >= CanvasLimits::minWidth && height >= CanvasLimits::minHeight);
    require(canvas.width >= width && canvas.height >= height);
    require(canvas.width % 16 == 0 && canvas.width <= CanvasLimits::maxWidth);
    require(canvas.height % 2 == 0 && canvas.height <= CanvasLimits::maxHeight);
    require(std::min(canvas.width, canvas.height) <= CanvasLimits::maxShorterSide);
    const double area = double(canvas.width) * double(canvas.height);
    require(area <= std::min(1.5 * double(width) * double(height), CanvasLimits::maxArea));
    require(double(canvas.height) == CanvasLimits::even(double(canvas.width) * double(height) / double(width)));
}

}  // namespace vantoro
