#pragma once

#include <optional>

#include "platform/types/Rect.h"

namespace vantoro {

// The coordinate rules the canvas layout's readers share: a value from the
// window server or Accessibility counts only when it is finite and of
// magnitude at most kLargestMagnitude points, and rectangles are compared
// and measured in their standardized form (never a negative size).
namespace CanvasCoordinates {

inline constexpr double kLargestMagnitude = 1'000'000;

bool acceptable(double value);
// The rectangle with a negative width or height turned round.
platform::Rect standardized(const platform::Rect& rect);
// Equal as rectangles: the standardized forms agree.
bool sameRect(const platform::Rect& a, const platform::Rect& b);
// Minimum x and y, width and height (standardized) are acceptable.
bool acceptableOrigin(const platform::Rect& rect);
// acceptableOrigin, maximum x and y acceptable too, and a positive size.
bool usable(const platform::Rect& rect);
// The rectangle grown by `amount` on every side.
platform::Rect grown(const platform::Rect& rect, double amount);
// `inner` lies within `outer` edge by edge, without slack.
bool within(const platform::Rect& inner, const platform::Rect& outer);
// The part of `rect` inside `viewport`; nothing when they share no area.
std::optional<platform::Rect> intersection(const platform::Rect& rect, const platform::Rect& viewport);

}  // namespace CanvasCoordinates
}  // namespace vantoro
