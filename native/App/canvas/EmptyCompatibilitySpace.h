#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vantoro {

// Keeps a viewer's Space swipe from stopping on the empty fullscreen Space a
// compatibility app leaves behind once its window has gone elsewhere: when
// the display's current Space is such a Space, the swipe is sent again, and
// at either end of the display's Spaces it turns back.
namespace EmptyCompatibilitySpace {

// The check runs this long after the step that led to it, and sends at most
// this many steps after one viewer step.
inline constexpr std::chrono::milliseconds checkDelay{900};
inline constexpr int64_t automaticSteps = 3;

// The arrow ("ArrowLeft", "ArrowRight") to send again with the Control key
// after `arrow` brought `display` to its current Space; nothing unless that
// Space is the fullscreen Space of a running compatibility app that shows no
// window of its at layer 0 taller than 200 points, or when anything needed
// cannot be read.
std::optional<std::string> step(uint32_t display, const std::string& arrow);

// The arrow that goes on from position `index` of `count` Spaces in the
// direction of `arrow`, turning back at an end; nothing for fewer than two
// Spaces or an index outside them.
std::optional<std::string> nextArrow(const std::string& arrow, int64_t index, int64_t count);

}  // namespace EmptyCompatibilitySpace
}  // namespace vantoro
