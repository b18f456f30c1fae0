#pragma once

#include <optional>
#include <string>

namespace vantoro::platform {

// The operating system's version identity, answered by the simulated Mac.
namespace SystemVersion {

// "osBuild": the build ("24F74"), as the kern.osversion sysctl reports it;
// nothing when the call fails. A "return" rule answers its text.
std::optional<std::string> osBuild();

}  // namespace SystemVersion
}  // namespace vantoro::platform
