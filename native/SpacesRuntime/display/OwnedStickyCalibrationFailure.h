#pragma once

#include <exception>
#include <string>

namespace vantoro {

// The error of the sticky-window calibration: it is not available or did not
// complete (`unavailable`), what it measured changed under it (`changed`), or
// a calibration child is running or ended without its clean exit, which only
// a restart of the application clears (`cleanupRequired`).
class OwnedStickyCalibrationFailure : public std::exception {
public:
    enum class Case { unavailable, changed, cleanupRequired };

    explicit OwnedStickyCalibrationFailure(Case value);

    Case value() const { return value_; }
    // The user's sentence of this case.
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(Case other) const { return value_ == other; }

private:
    Case value_;
    std::string description_;
};

}  // namespace vantoro
