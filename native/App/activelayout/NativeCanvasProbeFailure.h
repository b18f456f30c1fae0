#pragma once

#include <stdexcept>

namespace vantoro {

// A layout sample could not be taken (`unavailable`: a read failed, answered
// nothing usable, or the app in front is never sampled) or what it read moved
// while it read (`changed`). No sentence of its own: callers sample again.
class NativeCanvasProbeFailure : public std::runtime_error {
public:
    enum class Case { unavailable, changed };

    explicit NativeCanvasProbeFailure(Case value) : std::runtime_error(name(value)), value_(value) {}

    Case value() const { return value_; }
    bool operator==(Case other) const { return value_ == other; }

    static const char* name(Case value) { return value == Case::unavailable ? "unavailable" : "changed"; }

private:
    Case value_;
};

}  // namespace vantoro
