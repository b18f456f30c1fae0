#pragma once

#include <exception>
#include <string>

namespace vantoro {

// A display teardown that stopped and was left held: the stage it stopped in
// ("normalize", "split", "release", "source-return", "final-observation",
// "final-journal-confirmation") and why. The capture stop classifies it by
// those words, so both are kept exactly; the stage is cut to 64 characters
// and the detail to 256 when the failure is made.
class NativeFullscreenTeardownFailure : public std::exception {
public:
    static constexpr size_t kStageLimit = 64;
    static constexpr size_t kDetailLimit = 256;

    NativeFullscreenTeardownFailure(const std::string& stage, const std::string& detail);
    // The failure of `stage` caused by `error`, whose description is the
    // detail: the sentence of an error that has one, the generic description
    // (type and code) of a project error that has none.
    static NativeFullscreenTeardownFailure of(const std::string& stage, const std::exception_ptr& error);

    const std::string& stage() const { return stage_; }
    const std::string& detail() const { return detail_; }
    // "Fullscreen cleanup held at <stage>: <detail> No display or desktop effect was replayed."
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string stage_;
    std::string detail_;
    std::string description_;
};

}  // namespace vantoro
