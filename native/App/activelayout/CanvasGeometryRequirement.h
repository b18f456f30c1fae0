#pragma once

#include <stdexcept>

#include "platform/types/Rect.h"
#include "platform/types/Size.h"

namespace vantoro {

// How large a display one window needs.
namespace CanvasGeometryRequirement {

class Failure : public std::runtime_error {
public:
    enum class Case { invalid };
    explicit Failure(Case value) : std::runtime_error("invalid"), value_(value) {}
    Case value() const { return value_; }
    bool operator==(Case other) const { return value_ == other; }

private:
    Case value_;
};

// The window's whole width (height), the larger of its window-list and
// Accessibility sizes, when that exceeds the viewport's by more than 1
// point; else 0. Throws `invalid` unless all three rectangles have
// acceptable coordinates and positive sizes.
platform::Size overflow(const platform::Rect& cg, const platform::Rect& ax, const platform::Rect& viewport);

}  // namespace CanvasGeometryRequirement
}  // namespace vantoro
