#pragma once

#include <cstdint>
#include <stdexcept>

namespace vantoro::platform {

// An error of the platform's Cocoa error domain without further
// information: its code and the system's own sentence for it.
class CocoaError : public std::runtime_error {
public:
    enum Code : int64_t {
        fileReadUnknown = 256,
        fileWriteUnknown = 512,
        validationMultipleErrors = 1560,
        validationMissingMandatoryProperty = 1570,
    };

    explicit CocoaError(Code code);

    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace vantoro::platform
