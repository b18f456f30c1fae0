#pragma once

#include <optional>

#include "platform/types/Point.h"

namespace vantoro::input {

// Maps normalised points of the encoded video back to the captured source
// when the source picture sits letterboxed, centred, in the encoded frame.
struct NativeVideoContentMapping {
    // The captured source in points, the encoded video in pixels.
    double sourceWidth = 0;
    double sourceHeight = 0;
    double encodedWidth = 0;
    double encodedHeight = 0;

    bool operator==(const NativeVideoContentMapping&) const = default;

    // Nothing unless each value is finite, above 0 and at most 1,000,000.
    static std::optional<NativeVideoContentMapping> make(double sourceWidth, double sourceHeight, double encodedWidth,
                                                         double encodedHeight);

    // The normalised source point (each coordinate within 0...1) of a
    // normalised video point; nothing unless x and y are finite and within 0...1.
    std::optional<platform::Point> sourcePoint(double x, double y) const;
};

}  // namespace vantoro::input
