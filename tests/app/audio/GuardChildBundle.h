#pragma once

#include <filesystem>
#include <string>

namespace vantoro::testing {

// A copy of the build's bundle description whose main executable is the
// guard child double (tests/doubles/AudioGuardDouble.cpp) playing one fault:
// made the main bundle, it is what LocalAudioGuard starts as its guard.
class GuardChildBundle {
public:
    // Builds the bundle at `bundle` with the double playing `fault` (see the double).
    GuardChildBundle(std::filesystem::path bundle, const std::string& fault);

    const std::filesystem::path& path() const { return bundle_; }

private:
    std::filesystem::path bundle_;
};

}  // namespace vantoro::testing
