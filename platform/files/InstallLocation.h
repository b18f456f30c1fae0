#pragma once

#include <filesystem>

namespace vantoro::platform::InstallLocation {

// Where an installed application bundle lives and the only place an update
// is installed into: "/Applications/Vantoro.app". A build made with its tests
// answers "Applications/Vantoro.app" under the user's home instead, so a test
// installs into its own temporary home; other builds never do.
std::filesystem::path applicationBundle();

}  // namespace vantoro::platform::InstallLocation
