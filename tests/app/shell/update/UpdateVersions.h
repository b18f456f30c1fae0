#pragma once

namespace vantoro::testing {

// The version the update tests install first, and the one the website offers.
inline constexpr const char* kInstalledVersion = "0.1.119";
inline constexpr const char* kOfferedVersion = "0.1.120";

}  // namespace vantoro::testing
