#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vantoro {

// A line the calibration parent writes to its child: run the calibration on
// one display, or exit (the only way the child ends cleanly).
struct CalibrationCommand {
    struct Calibrate {
        uint32_t display = 0;
        bool operator==(const Calibrate&) const = default;
    };
    struct Exit {
        bool operator==(const Exit&) const = default;
    };

    std::variant<Calibrate, Exit> value;

    bool operator==(const CalibrationCommand&) const = default;

    // One JSON object and a line feed: {"command":"calibrate","display":D} or {"command":"exit"}.
    std::string toLine() const;
    // The line without its line feed; platform::DecodingError for any other text.
    static CalibrationCommand fromLine(std::string_view line);
};

}  // namespace vantoro
