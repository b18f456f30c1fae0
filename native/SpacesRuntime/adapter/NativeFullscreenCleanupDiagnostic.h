#pragma once

#include <exception>
#include <string>

namespace vantoro {

// Where the fullscreen cleanup held: the step that failed (`stage`, at most
// 64 characters) and what the underlying error said (`detail`, at most 128).
class NativeFullscreenCleanupDiagnostic : public std::exception {
public:
    NativeFullscreenCleanupDiagnostic(std::string stage, std::string detail);

    // The report of `error` failing at `stage`: the detail is the error's case
    // (with its payload) for the Spaces failures and the journal errors, which
    // name what failed more exactly than their user sentence; another error's
    // own description otherwise.
    static NativeFullscreenCleanupDiagnostic wrapping(std::string stage, const std::exception& error);

    const std::string& stage() const { return stage_; }
    const std::string& detail() const { return detail_; }
    // "Fullscreen cleanup held at " + stage + ": " + detail + ". No display or desktop effect was replayed."
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const NativeFullscreenCleanupDiagnostic& other) const {
        return stage_ == other.stage_ && detail_ == other.detail_;
    }

private:
    std::string stage_;
    std::string detail_;
    std::string description_;
};

}  // namespace vantoro
