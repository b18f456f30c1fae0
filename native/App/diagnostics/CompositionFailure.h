#pragma once

#include <stdexcept>
#include <string>

namespace vantoro::NativeFullscreenCompositionProbe {

// Where a composition run stopped and why. Its description is
// "Composition diagnostic held at <stage>: <reason>".
class Failure : public std::runtime_error {
public:
    Failure(std::string stage, std::string reason);

    const std::string& stage() const { return stage_; }
    const std::string& reason() const { return reason_; }

private:
    std::string stage_;
    std::string reason_;
};

}  // namespace vantoro::NativeFullscreenCompositionProbe
