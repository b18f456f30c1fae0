#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace vantoro::platform {

// The operating system's version identity, answered by the simulated Mac.
namespace SystemVersion {

// "osBuild": the build ("24F74"), as the kern.osversion sysctl reports it;
// nothing when the call fails. A "return" rule answers its text.
std::optional<std::string> osBuild();

// The product version as major, minor and patch numbers.
struct ProductVersion {
    int64_t major = 0;
    int64_t minor = 0;
    int64_t patch = 0;
    auto operator<=>(const ProductVersion&) const = default;
};

// "osVersion": the product version the system reports (the simulated Mac
// runs 15.5, the release of its default build); nothing when the call fails
// or the text is not one to three dot-separated numbers. A "return" rule
// answers its text, so a test runs an older release.
std::optional<ProductVersion> productVersion();

// The product version is at least `least`; false when it cannot be read.
bool atLeast(const ProductVersion& least);

}  // namespace SystemVersion
}  // namespace vantoro::platform
