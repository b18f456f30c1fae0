#pragma once

namespace vantoro {

// One readiness sample: the part that must agree between two samples, and
// the part a successful read hands back (never compared).
template <typename Geometry, typename Value>
struct CaptureStartupSample {
    Geometry geometry;
    Value value;
};

}  // namespace vantoro
