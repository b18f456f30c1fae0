#pragma once

#include <string>
#include <vector>

#include "platform/types/Rect.h"

namespace vantoro {

// The pure geometry of the window layout: windows go in pages of at most two,
// one window fills the area, two share it with a gap, and frames count as the
// same within 3 points, since apps round the frames they are given.
namespace WindowLayoutPlan {

// Points between the two frames of a shared area.
inline constexpr double kGap = 8;
// Frames are the same when each of x, y, width and height differs by less than this.
inline constexpr double kTolerance = 3;

// The ids cut in order into consecutive pages of two; [a, b, c] gives [[a, b], [c]].
std::vector<std::vector<std::string>> pages(const std::vector<std::string>& ids);
// The frames of a page of `count` windows over `area`: none for no windows or
// an empty area, the area itself for one, otherwise two halves (top and
// bottom when the area is at least as tall as wide, else left and right).
std::vector<platform::Rect> frames(int count, const platform::Rect& area);
// Each component differs by less than kTolerance; false for any non-number.
bool same(const platform::Rect& a, const platform::Rect& b);
// The same number of frames and each pair, in order, the same.
bool same(const std::vector<platform::Rect>& a, const std::vector<platform::Rect>& b);

}  // namespace WindowLayoutPlan
}  // namespace vantoro
